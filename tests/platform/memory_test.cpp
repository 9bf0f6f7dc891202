#include "platform/memory.h"

#include <gtest/gtest.h>

namespace kuvo {
namespace {

TEST(MemoryTest, AShortfallSaysHowMuchIsNeededAndHowMuchThereIs)
{
    const qint64 room = availableMemory();
    ASSERT_GT(room, 0) << "this system tells what memory it has";
    EXPECT_EQ(memoryShortfall(room / 2), QString());

    const qint64 exabyte = qint64(1) << 60;
    const QString said = memoryShortfall(exabyte);
    EXPECT_TRUE(said.startsWith(QStringLiteral("メモリが足りません (約 1099511627776 MB 要りますが、使えるのは ")))
        << said.toStdString();
    // The room it names is what there is (give or take what others took meanwhile).
    const qint64 named = said.section(QStringLiteral("使えるのは "), 1).section(u' ', 0, 0).toLongLong();
    EXPECT_NEAR(double(named), double(room / (1024 * 1024)), double(room / (1024 * 1024)) * 0.2);
}

} // namespace
} // namespace kuvo
