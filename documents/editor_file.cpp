#include "documents/editor_file.h"

#include "view/kuvo_edit.h"
#include "platform/memory.h"

namespace kuvo {

DocumentFile openInEditor(KuvoEdit &editor, const QString &path, std::optional<TextEncoding> encoding)
{
    DocumentFile file;
    {
        const LargeBlocksMapped reading;
        file = readDocumentFile(path, encoding, editor.PlainText());
        if (file.rtf) {
            editor.setLoadedDocument(*file.formatted);
            file.formatted.reset();
        } else {
            editor.setLoadedText(std::move(file.text), file.format);
            file.text = QString();
        }
    }
    // The file's bytes and the passing copies of its text are gone; a big
    // file leaves that memory with the program unless it is handed back.
    releaseFreedMemory();
    return file;
}

} // namespace kuvo
