// ParamStr and ParamCount: the program's parameters in Windows form.
#include "platform/vcl/SysParams.h"
#include "platform/win32/paths.h"
#include "platform/win32/processenv.h"

#include "tests/platform/win32/prefix_fixture.h"

#include <string>

namespace {

class SysParams : public kvtest::PrefixTest {
protected:
    void TearDown() override
    {
        win32::SetArgumentsForTesting(0, nullptr);
        kvtest::PrefixTest::TearDown();
    }
};

TEST_F(SysParams, ZeroIsTheProgramsFullNameInWindowsForm)
{
    win32::SetArgumentsForTesting(0, nullptr);
    const AnsiString program = ParamStr(0);
    EXPECT_EQ(program, AnsiString(win32::ProgramFileName()));
    ASSERT_GE(program.Length(), 3);
    EXPECT_EQ(program.SubString(2, 2), ":\\");
    EXPECT_EQ(win32::ToLinuxPath(program.str()).value_or(""), win32::ProgramDir() + "/SysParams_test");
    EXPECT_EQ(ParamCount(), 0);
    EXPECT_EQ(ParamStr(1), "");
}

TEST_F(SysParams, ArgumentsAreMappedAndCountedFromOne)
{
    const std::string archive = (root / "with blank" / "a.j").string();
    const char* argv[] = {archive.c_str(), "/tmp/quo\"te.j"};
    win32::SetArgumentsForTesting(2, argv);
    ASSERT_EQ(ParamCount(), 2);
    EXPECT_EQ(ParamStr(1), AnsiString(win32::ToWindowsPath(archive)));
    EXPECT_EQ(ParamStr(1).Pos("with blank\\a.j"), ParamStr(1).Length() - 13);
    // A quote of a Linux name travels escaped, so it never ends a quoted argument early.
    EXPECT_EQ(ParamStr(2).Pos("\""), 0);
    EXPECT_EQ(win32::ToLinuxPath(ParamStr(2).str()).value_or(""), "/tmp/quo\"te.j");
    // Outside 0..ParamCount() the parameter is empty, as the class library has it.
    for (int index : {-1, 3, 100})
        EXPECT_EQ(ParamStr(index), "") << index;
}

} // namespace
