/*
 * Registers substitutes for Windows' Japanese face names and makes fonts sized in pixels.
 */
#include "platform/fonts.h"

#include <QStringList>

namespace kuvo {

void InstallFontSubstitutions()
{
    // The order is the preference: an installed face nearer the front wins.
    const QStringList proportional = {QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic"),
                                      QStringLiteral("VL PGothic"), QStringLiteral("TakaoPGothic"),
                                      QStringLiteral("Droid Sans Japanese")};
    // The last entry is a proportional face, which still gives Japanese glyphs when no monospaced
    // one is installed.
    const QStringList monospaced = {QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("IPAGothic"),
                                    QStringLiteral("VL Gothic"), QStringLiteral("TakaoGothic"),
                                    QStringLiteral("Noto Sans CJK JP")};
    for (const QString &face : {kPGothic, QStringLiteral("MS PGothic"), QStringLiteral("ＭＳ Ｐ明朝")})
        QFont::insertSubstitutions(face, proportional);
    for (const QString &face : {kGothic, QStringLiteral("MS Gothic"), QStringLiteral("ＭＳ 明朝")})
        QFont::insertSubstitutions(face, monospaced);
}

QFont pixelFont(const QString &face, int pixelHeight)
{
    QFont font(face);
    // Unlike a point size, a pixel size does not depend on the screen's DPI.
    font.setPixelSize(pixelHeight);
    return font;
}

} // namespace kuvo
