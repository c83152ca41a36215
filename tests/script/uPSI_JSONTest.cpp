// The JSON tree from scripts: deep texts, deep trees, huge arrays and freed children end
// as script errors the script can catch, never as a crash of the program.

#include "ImporterTestSupport.h"

#include <gtest/gtest.h>

namespace {

struct ScriptJSON : ::testing::Test {
    QApplication &app = testsupport::Application();
    QObject root;
    testsupport::ImporterScript script{&root, "TObject"};

    void SetUp() override
    {
        script.engine.SetMemoryLimit(64 * 1024 * 1024);
        ASSERT_TRUE(script.Compile(QStringLiteral(
            "function Guarded(Which: Integer): string;\n"
            "var J, C: TJSON; i: Integer;\n"
            "begin\n"
            "  Result := 'no error';\n"
            "  J := TJSON.Create;\n"
            "  try\n"
            "    try\n"
            "      case Which of\n"
            "        0: J.Code := StringOfChar('[', 1000000) + StringOfChar(']', 1000000);\n"
            "        1: begin C := J; for i := 1 to 2000 do C := C.Item['k']; end;\n"
            "        2: J.setArray(2000000000);\n"
            "        3: begin J.setArray(1); C := J.Value[1999999999]; end;\n"
            "        4: begin J.Code := '{\"\":1,\"a\":{\"\":2}}'; Result := J.Code; end;\n"
            "        5: begin C := J.Item['child']; C.Free; J.Item['other'].setInt(1); Result := J.Code; end;\n"
            "      end;\n"
            "    except\n"
            "      on E: Exception do Result := E.ClassName + ': ' + E.Message;\n"
            "    end;\n"
            "  finally\n"
            "    J.Free;\n"
            "  end;\n"
            "end;")));
    }
};

TEST_F(ScriptJSON, HostileInputEndsAsACatchableScriptError)
{
    struct Case {
        int which;
        const char *result;
    };
    const Case cases[] = {
        // the tree's errors are host errors, with the host's prefix
        {0, "Exception: Script Hatası :\r\nJSON parsing error: nesting too deep at position 1001"},
        {1, "Exception: Script Hatası :\r\nJSON: nesting too deep (more than 1000 levels)"},
        {2, "EOutOfMemory: Out of memory"},
        {3, "EOutOfMemory: Out of memory"},
        {4, R"({"":1,"a":{"":2}})"},
        {5, R"({"other":1})"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.which);
        EXPECT_EQ(script.Call("Guarded", {c.which}).toString().toStdString(), c.result);
    }
}

} // namespace
