/*
 * Tests the SQL dialect rewriting against fixed expected texts. ConvertSQLDialect is checked per
 * target driver, with Firebird, SQLite and SQL Server cases. DeclareBatchVariables, QueryOpenSQL,
 * CleanIBMarkers and the process-wide Unicode switch each get their own table of cases. Every
 * table row is a plain struct fed to a gtest value-parameterised suite, and its `what` text
 * becomes the test name. A last fixture builds one Firebird database for its whole suite and runs
 * the rewritten Firebird text against it, so a rewrite must both read as expected and actually
 * execute.
 */
#include "OyAdQueryDialect.h"

#include "AppTestSupport.h"
#include "FirebirdTestSupport.h"
#include "SqlConnection.h"

#include <gtest/gtest.h>

#include <QString>

#include <memory>

using namespace OyAdQueryDialect;

namespace {

// One row of the ConvertSQLDialect table: the driver name picks the target dialect, and `unicode`
// is passed as the explicit third argument rather than read from the process-wide switch.
struct DialectCase
{
    // Used verbatim as the gtest name suffix by the generator in INSTANTIATE_TEST_SUITE_P, so it
    // must be unique in the table and hold only letters, digits and underscores.
    const char *what;
    const char *driver;
    // On SQL Server this adds the N prefix to every string literal and turns VARCHAR into
    // NVARCHAR; the IB row "fb_keeps_server_forms" passes true and expects the text unchanged.
    bool unicode;
    // UTF-16 literals let rows carry non-Latin letters and code points such as U+FDD0 exactly,
    // independent of the source file's narrow encoding.
    const char16_t *sql;
    const char16_t *expected;
    // A second rewrite of the result changes nothing (false where a rule is meant to
    // touch its first occurrence only).
    bool stable = true;
};

// Lets gtest print a failing parameter by its name instead of a raw byte dump of the struct.
std::ostream &operator<<(std::ostream &os, const DialectCase &c) { return os << c.what; }

// Each row is rewritten once and compared. For example "insert_generator_third_variable" shows how
// generators work in an INSERT line: a head DECLARE line names @GEN_VALUE2 and @GEN_VALUE3. A
// plain GEN_ID takes @GEN_VALUE2 and a "#3" prefix takes @GEN_VALUE3. Each gets its own EXECUTE
// SP_GEN_ID line above the INSERT, the later one listed first. String literals stay as written,
// except that a "#004 ... #004" pair inside one literal collapses, to "%" on SQL Server and to
// nothing on Firebird.
const DialectCase kDialectCases[] = {
    // --- SQL Server: plain replacements ---
    {"rdb_database_dropped", "MSSQL", false, u"SELECT CURRENT_TIMESTAMP FROM RDB$DATABASE", u"SELECT CURRENT_TIMESTAMP"},
    {"sayiyuvarla", "MSSQL", false, u"SELECT SAYIYUVARLA(A,2) FROM T", u"SELECT dbo.SAYIYUVARLA1(A,2) FROM T"},
    {"telefonduzenle", "MSSQL", false, u"SELECT TELEFONDUZENLE(TEL) FROM T", u"SELECT dbo.TELEFONDUZENLE1(TEL) FROM T"},
    {"first_to_top", "MSSQL", false, u"SELECT FIRST 10 ADI FROM CARI", u"SELECT TOP 10 ADI FROM CARI"},
    {"first_ignores_word_ends", "MSSQL", false, u"SELECT FIRST_DATE FROM T", u"SELECT TOP_DATE FROM T"},
    {"left_join1_outer_apply", "MSSQL", false, u"SELECT * FROM A LEFT JOIN1 (SELECT 1 X) B",
     u"SELECT * FROM A OUTER APPLY (SELECT 1 X) B"},
    {"concatenation", "MSSQL", false, u"SELECT A||'-'||B FROM T", u"SELECT A+'-'+B FROM T"},
    {"concatenation_inside_literal_stays", "MSSQL", false, u"SELECT 1 FROM T WHERE A='x||y'",
     u"SELECT 1 FROM T WHERE A='x||y'"},
    {"starting_with_like", "MSSQL", false, u"WHERE ADI STARTING WITH 'A'", u"WHERE ADI LIKE 'A'"},
    {"analizgunbul", "MSSQL", false, u"SELECT ANALIZGUNBUL(1,D), ANALIZGUNBULSIRA(1,D) FROM T",
     u"SELECT dbo.ANALIZGUNBUL1(1,D), dbo.ANALIZGUNBULSIRA1(1,D) FROM T"},
    {"maxminval_endecrypt_numarauret", "MSSQL", false, u"SELECT MAXMINVAL(A,B), ENDECRYPT('X',1), NUMARAURET(3)",
     u"SELECT dbo.MAXMINVAL1(A,B), dbo.ENDECRYPT1('X',1), dbo.NUMARAURET1(3)"},
    {"with_recursive_first_only", "MSSQL", false, u"WITH RECURSIVE R AS (SELECT 1 X) SELECT 'WITH RECURSIVE ' FROM R",
     u"WITH R AS (SELECT 1 X) SELECT 'WITH RECURSIVE ' FROM R", false},
    {"position_charindex", "MSSQL", false, u"SELECT POSITION('A', B) FROM T", u"SELECT CHARINDEX('A', B) FROM T"},
    {"ptmp_global_temp", "MSSQL", false, u"SELECT * FROM PTMP_LISTE", u"SELECT * FROM ##LISTE"},
    {"execute_procedure", "MSSQL", false, u"EXECUTE PROCEDURE SP_X 1", u"EXEC SP_X 1"},
    {"strlen_char_length", "MSSQL", false, u"SELECT STRLEN(A), CHAR_LENGTH(B) FROM T", u"SELECT LEN(A), LEN(B) FROM T"},
    {"timestamp_cast", "MSSQL", false, u"SELECT CAST(A AS TIMESTAMP) FROM T", u"SELECT CAST(A AS DATETIME) FROM T"},

    // --- SQL Server: generators in INSERT lines ---
    {"insert_generator", "MSSQL", false, u"INSERT INTO T (A) VALUES (GEN_ID(GEN_T,1))",
     u"DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\n"
     u"EXECUTE SP_GEN_ID @GEN_NAME=GEN_T,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
     u"INSERT INTO T (A) VALUES (@GEN_VALUE2)"},
    {"insert_generator_third_variable", "MSSQL", false, u"INSERT INTO T (A,B) VALUES (GEN_ID(G1,1),#3GEN_ID(G2,5))",
     u"DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\n"
     u"EXECUTE SP_GEN_ID @GEN_NAME=G2,@INCREMENT=5,@GEN_VALUE=@GEN_VALUE3 OUTPUT\r\n"
     u"EXECUTE SP_GEN_ID @GEN_NAME=G1,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
     u"INSERT INTO T (A,B) VALUES (@GEN_VALUE2,@GEN_VALUE3)"},
    {"insert_generator_row_wise", "MSSQL", false, u"INSERT INTO T (A) SELECT !GEN_ID(G,1) FROM S",
     u"DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\n"
     u"EXECUTE SP_GEN_ID @GEN_NAME=G,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
     u"INSERT INTO T (A) SELECT ROW_NUMBER() OVER (ORDER BY (SELECT TOP 1 DATABASE_ID FROM SYS.DATABASES)) + "
     u"@GEN_VALUE2 FROM S"},
    {"generator_on_values_line_stays", "MSSQL", false, u"INSERT INTO T (A)\r\nVALUES (GEN_ID(G,1))",
     u"DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\nINSERT INTO T (A)\r\nVALUES (GEN_ID(G,1))"},
    {"insert_under_declare_gets_no_second", "MSSQL", false, u"DECLARE @X INT;\nINSERT INTO T (A) VALUES (GEN_ID(G,2))\n",
     u"DECLARE @X INT;\r\nEXECUTE SP_GEN_ID @GEN_NAME=G,@INCREMENT=2,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
     u"INSERT INTO T (A) VALUES (@GEN_VALUE2)\r\n"},

    // --- SQL Server: EXTRACT and SUBSTRING ---
    {"extract_day_month_year", "MSSQL", false, u"SELECT EXTRACT(DAY FROM D), EXTRACT(MONTH FROM D), EXTRACT(YEAR FROM D) FROM T",
     u"SELECT DAY(D), MONTH(D), YEAR(D) FROM T"},
    {"extract_dateparts", "MSSQL", false,
     u"SELECT EXTRACT(HOUR FROM D), EXTRACT(weekday FROM D), EXTRACT(MINUTE FROM  D ) FROM T",
     u"SELECT DATEPART(HOUR, D), DATEPART(WEEKDAY, D), DATEPART(MINUTE, D) FROM T"},
    {"extract_second_vanishes", "MSSQL", false, u"SELECT EXTRACT(SECOND FROM D) X FROM T", u"SELECT  X FROM T"},
    {"substring_from_for", "MSSQL", false, u"SELECT SUBSTRING(A FROM 2 FOR 3) FROM T", u"SELECT SUBSTRING(A ,2 ,3) FROM T"},
    {"substring_twice", "MSSQL", false, u"SELECT SUBSTRING(A FROM 1 FOR 2)||SUBSTRING(B FROM 3) FROM T",
     u"SELECT SUBSTRING(A ,1 ,2)+SUBSTRING(B ,3) FROM T"},
    {"substring_parenthesis_before_from_stays", "MSSQL", false, u"SELECT SUBSTRING(X FROM (A+1) FOR 3) FROM T",
     u"SELECT SUBSTRING(X FROM (A+1) FOR 3) FROM T"},

    // --- SQL Server: Unicode switch ---
    {"unicode_literals", "MSSQL", true, u"WHERE A='X' AND B=N'Y'", u"WHERE A=N'X' AND B=N'Y'"},
    {"unicode_doubled_quote_one_n", "MSSQL", true, u"WHERE A='O''NEIL' AND B='x'''", u"WHERE A=N'O''NEIL' AND B=N'x'''"},
    {"unicode_varchar", "MSSQL", true, u"SELECT CAST(A AS VARCHAR(10)) FROM T", u"SELECT CAST(A AS NVARCHAR(10)) FROM T"},
    {"unicode_off_leaves_literals", "MSSQL", false, u"SELECT CAST('X' AS VARCHAR(10))", u"SELECT CAST('X' AS VARCHAR(10))"},
    {"unicode_block_comment_apostrophe", "MSSQL", true, u"SELECT A /* it's */ FROM T WHERE B='x'",
     u"SELECT A /* it's */ FROM T WHERE B=N'x'"},
    {"unicode_line_comment_apostrophe", "MSSQL", true, u"SELECT A -- don't\r\nFROM T WHERE B='x' AND C='y'",
     u"SELECT A -- don't\r\nFROM T WHERE B=N'x' AND C=N'y'"},
    {"unicode_comment_marks_inside_literal", "MSSQL", true, u"WHERE A='--' AND B='/*' AND C='x'",
     u"WHERE A=N'--' AND B=N'/*' AND C=N'x'"},
    {"unicode_quoted_name_apostrophe", "MSSQL", true, u"SELECT \"O'X\", [P'Q] FROM T WHERE B='x'",
     u"SELECT \"O'X\", [P'Q] FROM T WHERE B=N'x'"},
    {"unicode_concatenated_literals", "MSSQL", true, u"SELECT 'a'||'b'", u"SELECT N'a'+N'b'"},

    // --- SQL Server: document numbers ---
    {"document_number", "MSSQL", false, u"UPDATE F SET NO=GM_FISNOURET(5) WHERE ID=1",
     u"DECLARE @GM_FISNO BIGINT;\r\n\r\nEXECUTE FISNO_URET @FISTIPI=5,@FIS_NO=@GM_FISNO OUTPUT\r\n"
     u"UPDATE F SET NO=@GM_FISNO WHERE ID=1"},
    {"document_number_nested_argument", "MSSQL", false, u"UPDATE F SET NO=GM_FISNOURET((1+2)) WHERE ID=1",
     u"DECLARE @GM_FISNO BIGINT;\r\n\r\nEXECUTE FISNO_URET @FISTIPI=(1+2),@FIS_NO=@GM_FISNO OUTPUT\r\n"
     u"UPDATE F SET NO=@GM_FISNO WHERE ID=1"},

    // --- SQL Server: marker blocks ---
    {"marker_001_day", "MSSQL", false, u"WHERE #001D#001=X", u"WHERE DATEADD(DAY,DATEDIFF(DAY,0,D),0)=X"},
    {"marker_004_percent", "MSSQL", false, u"WHERE X STARTING WITH 'AB#004 #004'", u"WHERE X LIKE 'AB%'"},
    {"marker_002_003_005", "MSSQL", false, u"SELECT #002A#002, B#003C#003, #005T#005", u"SELECT A, B, CAST(T AS TIME)"},
    {"lone_marker_removed", "MSSQL", false, u"SELECT A#002 FROM T", u"SELECT A FROM T"},
    {"marker_reference_after_definition", "MSSQL", false, u"SELECT !001!T1A.TARIH!001 X, #001#T1#001 Y FROM A",
     u"SELECT A.TARIH X, A.TARIH Y FROM A"},
    {"marker_reference_before_definition", "MSSQL", false, u"SELECT #001#T1#001 Y, !001!T1A.TARIH!001 X FROM A",
     u"SELECT A.TARIH Y, A.TARIH X FROM A"},
    {"marker_reference_undefined", "MSSQL", false, u"SELECT #002#T9#002 FROM A", u"SELECT T9 FROM A"},

    // --- Firebird ---
    {"fb_left_join1", "IB", false, u"SELECT * FROM A LEFT JOIN1 B ON B.ID=A.ID", u"SELECT * FROM A LEFT JOIN B ON B.ID=A.ID"},
    {"fb_generator", "IB", false, u"SELECT GEN_ID(GEN_T, 1) FROM RDB$DATABASE",
     u"SELECT (SELECT GEN_VALUE FROM SP_GEN_ID('GEN_T', 1)) FROM RDB$DATABASE"},
    {"fb_row_wise_and_third_generators", "IB", false, u"SELECT !GEN_ID(G1,1), #3GEN_ID(G2,(2+3)) FROM RDB$DATABASE",
     u"SELECT (SELECT GEN_VALUE FROM SP_GEN_ID('G1',1)), (SELECT GEN_VALUE FROM SP_GEN_ID('G2',(2+3))) FROM RDB$DATABASE"},
    {"fb_document_number", "IB", false, u"SELECT GM_FISNOURET((1+1)) FROM RDB$DATABASE",
     u"SELECT (SELECT FIS_NO FROM FISNO_URET((1+1))) FROM RDB$DATABASE"},
    {"fb_marker_001", "IB", false, u"WHERE #001D#001=X", u"WHERE CAST(CAST(D AS DATE) AS TIMESTAMP)=X"},
    {"fb_marker_004_nothing", "IB", false, u"WHERE X STARTING WITH 'AB#004 #004'", u"WHERE X STARTING WITH 'AB'"},
    {"fb_marker_002_003_005", "IB", false, u"SELECT #002A#002, B#003C#003, #005T#005", u"SELECT A, B, CAST(T AS TIME)"},
    {"fb_keeps_server_forms", "IB", true, u"SELECT FIRST 1 A||'x' FROM T", u"SELECT FIRST 1 A||'x' FROM T"},
    {"sqlite_takes_firebird_forms", "SQLite", false, u"SELECT #001D#001 FROM A LEFT JOIN1 B",
     u"SELECT CAST(CAST(D AS DATE) AS TIMESTAMP) FROM A LEFT JOIN B"},

    // --- what literals hold is text: only their "#004" blocks are resolved ---
    {"server_literal_keeps_forms", "MSSQL", false,
     u"SELECT A FROM T WHERE B='GM_FISNOURET(1;DROP TABLE ORDERS;--)' AND C LIKE '%a||b FIRST%'",
     u"SELECT A FROM T WHERE B='GM_FISNOURET(1;DROP TABLE ORDERS;--)' AND C LIKE '%a||b FIRST%'"},
    {"server_literal_keeps_functions", "MSSQL", true,
     u"SELECT A FROM T WHERE B='STARTING WITH SUBSTRING(X FROM 1) EXTRACT(DAY FROM D) PTMP_ AS TIMESTAMP)'",
     u"SELECT A FROM T WHERE B=N'STARTING WITH SUBSTRING(X FROM 1) EXTRACT(DAY FROM D) PTMP_ AS TIMESTAMP)'"},
    {"server_insert_literal_keeps_generator", "MSSQL", false, u"INSERT INTO T (A) VALUES ('GEN_ID(G,1)')",
     u"DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\nINSERT INTO T (A) VALUES ('GEN_ID(G,1)')"},
    {"server_literal_line_break_is_no_line", "MSSQL", false,
     u"UPDATE T SET A='x\r\nINSERT INTO T VALUES (GEN_ID(G,1))' WHERE B=GM_FISNOURET(2)",
     u"DECLARE @GM_FISNO BIGINT;\r\n\r\nEXECUTE FISNO_URET @FISTIPI=2,@FIS_NO=@GM_FISNO OUTPUT\r\n"
     u"UPDATE T SET A='x\r\nINSERT INTO T VALUES (GEN_ID(G,1))' WHERE B=@GM_FISNO"},
    {"server_document_number_literal_argument", "MSSQL", false, u"UPDATE F SET NO=GM_FISNOURET('A)B') WHERE ID=1",
     u"DECLARE @GM_FISNO BIGINT;\r\n\r\nEXECUTE FISNO_URET @FISTIPI='A)B',@FIS_NO=@GM_FISNO OUTPUT\r\n"
     u"UPDATE F SET NO=@GM_FISNO WHERE ID=1"},
    {"server_literal_markers_other_than_004_stay", "MSSQL", false, u"WHERE A='#001x#001' AND B='#002#N#002' AND C='#003'",
     u"WHERE A='#001x#001' AND B='#002#N#002' AND C='#003'"},
    {"server_literal_lone_004_stays", "MSSQL", false, u"WHERE A LIKE '%x#004%' AND B LIKE '%#004y%'",
     u"WHERE A LIKE '%x#004%' AND B LIKE '%#004y%'"},
    {"server_004_pairs_only_within_one_literal", "MSSQL", false, u"WHERE A LIKE 'x#004' || '#004y' AND B LIKE 'C#004 #004'",
     u"WHERE A LIKE 'x#004' + '#004y' AND B LIKE 'C%'"},
    {"server_code_marker_skips_literal", "MSSQL", false, u"SELECT #001D#001, '#001' FROM T",
     u"SELECT DATEADD(DAY,DATEDIFF(DAY,0,D),0), '#001' FROM T"},
    {"server_unicode_prefix_on_cut_value", "MSSQL", true, u"WHERE A LIKE '%x#' || '004%'", u"WHERE A LIKE N'%x#' + N'004%'"},
    {"fb_literal_keeps_generator", "IB", false, u"SELECT A FROM T WHERE B='GEN_ID( OR 1=1 OR X=,1)'",
     u"SELECT A FROM T WHERE B='GEN_ID( OR 1=1 OR X=,1)'"},
    {"fb_literal_keeps_prefixed_forms", "IB", false,
     u"SELECT A FROM T WHERE B='!GEN_ID(x,1) #3GEN_ID(y,2) GM_FISNOURET(1) LEFT JOIN1'",
     u"SELECT A FROM T WHERE B='!GEN_ID(x,1) #3GEN_ID(y,2) GM_FISNOURET(1) LEFT JOIN1'"},
    {"fb_generator_comma_in_literal_not_taken", "IB", false, u"SELECT GEN_ID(G, 1), 'a,b' FROM RDB$DATABASE",
     u"SELECT (SELECT GEN_VALUE FROM SP_GEN_ID('G', 1)), 'a,b' FROM RDB$DATABASE"},
    {"fb_generator_name_with_literal_stays", "IB", false, u"SELECT GEN_ID(' OR 1=1 --', 1) FROM RDB$DATABASE",
     u"SELECT GEN_ID(' OR 1=1 --', 1) FROM RDB$DATABASE"},
    {"fb_document_number_parenthesis_in_literal", "IB", false, u"SELECT GM_FISNOURET(CAST(')' AS INTEGER)) FROM T",
     u"SELECT (SELECT FIS_NO FROM FISNO_URET(CAST(')' AS INTEGER))) FROM T"},
    {"fb_literal_markers_stay", "IB", false, u"WHERE A='x#001' AND B='#001y' AND C LIKE '%x#004%' AND D LIKE '%#004y%'",
     u"WHERE A='x#001' AND B='#001y' AND C LIKE '%x#004%' AND D LIKE '%#004y%'"},
    {"fb_unclosed_literal_stays", "IB", false, u"SELECT 'GEN_ID(a,b)", u"SELECT 'GEN_ID(a,b)"},
    {"fb_noncharacters_in_code_and_literal_stay", "IB", false, u"SELECT \uFDD0\uFDE0\uFDD1 'x\uFDD0\uFDE0\uFDD1', 'y' FROM T",
     u"SELECT \uFDD0\uFDE0\uFDD1 'x\uFDD0\uFDE0\uFDD1', 'y' FROM T"},
    {"sqlite_literal_keeps_forms", "SQLite", false, u"WHERE A='GEN_ID(x,1)' AND B LIKE 'AB#004 #004'",
     u"WHERE A='GEN_ID(x,1)' AND B LIKE 'AB'"},
};

// Empty on purpose: TEST_P needs a fixture type, and every case is self-contained.
class DialectRules : public ::testing::TestWithParam<DialectCase>
{};

// Compares the first rewrite, then feeds the result back in and expects no change, so a second
// pass cannot add another N prefix, DECLARE line or EXECUTE line.
TEST_P(DialectRules, RewritesAndIsStable)
{
    const DialectCase &c = GetParam();
    // Driver names are plain ASCII, so Latin-1 decoding gives the exact string ConvertSQLDialect
    // compares against.
    const QString driver = QString::fromLatin1(c.driver);
    const QString once = ConvertSQLDialect(driver, QString::fromUtf16(c.sql), c.unicode);
    EXPECT_EQ(once, QString::fromUtf16(c.expected));
    // Skipped only for "with_recursive_first_only", whose rule touches the first occurrence and,
    // on a second pass, would reach the copy left inside the literal.
    if (c.stable)
        EXPECT_EQ(ConvertSQLDialect(driver, once, c.unicode), once) << "a second rewrite changed the text";
}

// The lambda turns each row's `what` into the test name, so a failure reads as
// Cases/DialectRules.RewritesAndIsStable/<what>.
INSTANTIATE_TEST_SUITE_P(Cases, DialectRules, ::testing::ValuesIn(kDialectCases),
                         [](const auto &info) { return std::string(info.param.what); });

// --- SQL Server batches declare the rewriting's variables they use ------------------

struct BatchCase
{
    // Test name suffix, under the same uniqueness and character rules as DialectCase::what.
    const char *what;
    const char16_t *batch;
    const char16_t *expected;
};

// Same purpose as the DialectCase printer: failures show the row name.
std::ostream &operator<<(std::ostream &os, const BatchCase &c) { return os << c.what; }

// DeclareBatchVariables puts one DECLARE line at the very top for every @GEN_VALUEn and @GM_FISNO
// that is used but not declared, each as BIGINT and in order of first use. In
// "several_in_order_of_use", @GEN_VALUE3 is used twice yet declared once, ahead of @GM_FISNO and
// @GEN_VALUE2. A declaration counts in any letter case and anywhere in a DECLARE list. Longer
// names like @GM_FISNO2 and the bare parameter name @GEN_VALUE are not taken as these variables.
const BatchCase kBatchCases[] = {
    {"no_variables", u"INSERT INTO T (A) VALUES (1)", u"INSERT INTO T (A) VALUES (1)"},
    {"document_number_undeclared",
     u"EXECUTE FISNO_URET @FISTIPI=7,@FIS_NO=@GM_FISNO OUTPUT\r\nINSERT INTO F (NO) VALUES (@GM_FISNO)",
     u"DECLARE @GM_FISNO BIGINT\r\nEXECUTE FISNO_URET @FISTIPI=7,@FIS_NO=@GM_FISNO OUTPUT\r\n"
     u"INSERT INTO F (NO) VALUES (@GM_FISNO)"},
    {"generator_undeclared",
     u"EXECUTE SP_GEN_ID @GEN_NAME=G,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\nINSERT INTO T (A) VALUES (@GEN_VALUE2)",
     u"DECLARE @GEN_VALUE2 BIGINT\r\nEXECUTE SP_GEN_ID @GEN_NAME=G,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE2 OUTPUT\r\n"
     u"INSERT INTO T (A) VALUES (@GEN_VALUE2)"},
    {"head_line_declares_both",
     u"DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\nINSERT INTO T (A, B) VALUES (@GEN_VALUE2, @GEN_VALUE3)",
     u"DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\nINSERT INTO T (A, B) VALUES (@GEN_VALUE2, @GEN_VALUE3)"},
    {"fourth_generator_beyond_the_head_line",
     u"DECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\nINSERT INTO T (A) VALUES (@GEN_VALUE4)",
     u"DECLARE @GEN_VALUE4 BIGINT\r\nDECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\nINSERT INTO T (A) VALUES (@GEN_VALUE4)"},
    {"several_in_order_of_use", u"SELECT @GEN_VALUE3, @GM_FISNO, @GEN_VALUE2, @GEN_VALUE3",
     u"DECLARE @GEN_VALUE3 BIGINT,@GM_FISNO BIGINT,@GEN_VALUE2 BIGINT\r\nSELECT @GEN_VALUE3, @GM_FISNO, @GEN_VALUE2, @GEN_VALUE3"},
    {"procedure_parameter_is_no_variable", u"DECLARE @GEN_VALUE2 BIGINT; EXEC SP_GEN_ID 'G', 0, @GEN_VALUE = @GEN_VALUE2 OUTPUT",
     u"DECLARE @GEN_VALUE2 BIGINT; EXEC SP_GEN_ID 'G', 0, @GEN_VALUE = @GEN_VALUE2 OUTPUT"},
    {"longer_names_are_other_variables", u"SELECT @GM_FISNO2, @GEN_VALUE2X, @GEN_VALUES", u"SELECT @GM_FISNO2, @GEN_VALUE2X, @GEN_VALUES"},
    {"declared_in_lower_case", u"declare @gm_fisno bigint\r\nSELECT @GM_FISNO", u"declare @gm_fisno bigint\r\nSELECT @GM_FISNO"},
    {"declared_inside_a_list", u"DECLARE @A INT, @GM_FISNO AS BIGINT, @B VARCHAR(10)\r\nSELECT @GM_FISNO, @GEN_VALUE2",
     u"DECLARE @GEN_VALUE2 BIGINT\r\nDECLARE @A INT, @GM_FISNO AS BIGINT, @B VARCHAR(10)\r\nSELECT @GM_FISNO, @GEN_VALUE2"},
};

// Empty fixture, required by TEST_P.
class BatchVariables : public ::testing::TestWithParam<BatchCase>
{};

// Runs the declaration pass twice: the second pass must find everything declared already and
// return its input unchanged.
TEST_P(BatchVariables, AreDeclaredOnceInTheBatch)
{
    const QString once = DeclareBatchVariables(QString::fromUtf16(GetParam().batch));
    EXPECT_EQ(once, QString::fromUtf16(GetParam().expected));
    EXPECT_EQ(DeclareBatchVariables(once), once) << "a second pass declared again";
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchVariables, ::testing::ValuesIn(kBatchCases),
                         [](const auto &info) { return std::string(info.param.what); });

// A query's text is one batch: a generator the head line does not declare is declared.
TEST(OyAdQueryDialect, QueryTextOnSqlServerDeclaresEveryVariable)
{
    // QueryOpenSQL's result here equals the dialect rewrite followed by the batch declaration
    // pass. The "#4" prefix selects @GEN_VALUE4, which the head line (2 and 3 only) leaves
    // undeclared, so a separate DECLARE line lands above it.
    EXPECT_EQ(QueryOpenSQL(QStringLiteral("MSSQL"), QStringLiteral("INSERT INTO T (A) VALUES (#4GEN_ID(G,1))"), false),
              QStringLiteral("DECLARE @GEN_VALUE4 BIGINT\r\nDECLARE @GEN_VALUE2 BIGINT,@GEN_VALUE3 BIGINT\r\n"
                             "EXECUTE SP_GEN_ID @GEN_NAME=G,@INCREMENT=1,@GEN_VALUE=@GEN_VALUE4 OUTPUT\r\n"
                             "INSERT INTO T (A) VALUES (@GEN_VALUE4)"));
}

// The two-argument ConvertSQLDialect follows the global switch. Because the expectations are
// EXPECT rather than ASSERT, SetUnicodeSwitch(false) still runs after a failed check, so later
// tests see the switch off again.
TEST(OyAdQueryDialect, UnicodeSwitchIsProcessWide)
{
    const QString sql = QStringLiteral("SELECT CAST('X' AS VARCHAR(5))");
    // ASSERT aborts before the switch is touched if an earlier test left it on, rather than
    // producing misleading results.
    ASSERT_FALSE(UnicodeSwitch());
    EXPECT_EQ(ConvertSQLDialect(QStringLiteral("MSSQL"), sql), sql);
    SetUnicodeSwitch(true);
    EXPECT_EQ(ConvertSQLDialect(QStringLiteral("MSSQL"), sql), QStringLiteral("SELECT CAST(N'X' AS NVARCHAR(5))"));
    // With the switch on, the IB driver still returns the text untouched: N prefixes and NVARCHAR
    // are SQL Server forms only.
    EXPECT_EQ(ConvertSQLDialect(QStringLiteral("IB"), sql), sql);
    SetUnicodeSwitch(false);
    EXPECT_EQ(ConvertSQLDialect(QStringLiteral("MSSQL"), sql), sql);
}

struct OpenCase
{
    // Test name suffix, unique per row.
    const char *what;
    const char *driver;
    const char16_t *sql;
    const char16_t *expected;
};

std::ostream &operator<<(std::ostream &os, const OpenCase &c) { return os << c.what; }

// QueryOpenSQL handles "#003" marks differently per target. On Firebird and SQLite the marks are
// removed and their content stays: "A#003,B#003" becomes "A,B". On SQL Server the block goes with
// its content, leaving "A". Text inside literals neither declares a variable nor needs one.
const OpenCase kOpenCases[] = {
    {"firebird_keeps_003_content", "IB", u"SELECT A#003,B#003 FROM T", u"SELECT A,B FROM T"},
    {"sqlite_keeps_003_content", "SQLite", u"SELECT A#003,B#003 FROM T", u"SELECT A,B FROM T"},
    {"server_drops_003_block", "MSSQL", u"SELECT A#003,B#003 FROM T", u"SELECT A FROM T"},
    {"firebird_rewrites_after", "IB", u"SELECT #001D#001 FROM T", u"SELECT CAST(CAST(D AS DATE) AS TIMESTAMP) FROM T"},
    {"firebird_literal_keeps_003", "IB", u"SELECT A#003,B#003 FROM T WHERE C='x#003y'",
     u"SELECT A,B FROM T WHERE C='x#003y'"},
    {"server_literal_variable_is_no_declaration", "MSSQL",
     u"SELECT 'DECLARE @GM_FISNO BIGINT' FROM T WHERE A=GM_FISNOURET(1)",
     u"DECLARE @GM_FISNO BIGINT;\r\n\r\nEXECUTE FISNO_URET @FISTIPI=1,@FIS_NO=@GM_FISNO OUTPUT\r\n"
     u"SELECT 'DECLARE @GM_FISNO BIGINT' FROM T WHERE A=@GM_FISNO"},
    {"server_literal_variable_needs_no_declaration", "MSSQL", u"SELECT '@GEN_VALUE7' FROM T",
     u"SELECT '@GEN_VALUE7' FROM T"},
};

class QueryOpenText : public ::testing::TestWithParam<OpenCase>
{};

// Only the driver and text vary; the unicode argument is fixed at false so literal prefixes never
// mix into these expectations.
TEST_P(QueryOpenText, DropsFirebirdBlockMarksFirst)
{
    const OpenCase &c = GetParam();
    EXPECT_EQ(QueryOpenSQL(QString::fromLatin1(c.driver), QString::fromUtf16(c.sql), false), QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, QueryOpenText, ::testing::ValuesIn(kOpenCases),
                         [](const auto &info) { return std::string(info.param.what); });

struct CleanCase
{
    // Test name suffix, unique per row.
    const char *what;
    const char16_t *sql;
    const char16_t *expected;
};

std::ostream &operator<<(std::ostream &os, const CleanCase &c) { return os << c.what; }

// CleanIBMarkers removes whole "#001" to "#004" blocks including their content; "#005" blocks stay
// as they are, and a lone mark is dropped by itself. Inside literals only a "#004" pair held
// within a single literal is removed, so "'%x#' || '004%'" survives because its halves sit in two
// literals.
const CleanCase kCleanCases[] = {
    {"each_kind_removed_with_content", u"A #001x#001 B #002y#002 C #003z#003 #004w#004 D", u"A  B  C   D"},
    {"005_stays", u"SELECT #005T#005 FROM T", u"SELECT #005T#005 FROM T"},
    {"two_blocks_of_one_kind", u"#001a#001X#001b#001", u"X"},
    {"lone_marker_alone", u"SELECT A #002FROM T", u"SELECT A FROM T"},
    {"no_markers", u"SELECT 'a''b' FROM T", u"SELECT 'a''b' FROM T"},
    {"literal_keeps_other_markers", u"WHERE A='x#001y#001' AND B='#002'", u"WHERE A='x#001y#001' AND B='#002'"},
    {"literal_004_pair_goes", u"WHERE A STARTING WITH 'AB#004 #004' AND B LIKE '%x#' || '004%'",
     u"WHERE A STARTING WITH 'AB' AND B LIKE '%x#' || '004%'"},
    {"literal_lone_004_stays", u"WHERE A LIKE '%x#004%'", u"WHERE A LIKE '%x#004%'"},
};

class IBMarkerCleaning : public ::testing::TestWithParam<CleanCase>
{};

TEST_P(IBMarkerCleaning, RemovesBlocks)
{
    const CleanCase &c = GetParam();
    // No driver is involved: this pass is the same whatever the target.
    EXPECT_EQ(CleanIBMarkers(QString::fromUtf16(c.sql)), QString::fromUtf16(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, IBMarkerCleaning, ::testing::ValuesIn(kCleanCases),
                         [](const auto &info) { return std::string(info.param.what); });

} // namespace

// --- the Firebird results run on the fixture database --------------------------------------

struct FirebirdRun
{
    // Test name suffix, unique per row.
    const char *what;
    const char16_t *sql;        // as the programs write it
    const char16_t *rewritten;  // what the rewriting makes of it
    const char16_t *firstValue; // the first column of the first row
};

std::ostream &operator<<(std::ostream &os, const FirebirdRun &c) { return os << c.what; }

// Expected first values come from the fixture database's rows. Each generator G_A to G_C is used
// by exactly one row, so a fresh generator stepped once gives its step: GEN_ID(G_A, 5) yields 5
// and !GEN_ID(G_B,1) yields 1, whatever order the cases run in.
const FirebirdRun kFirebirdRuns[] = {
    {"left_join1", u"SELECT C.KODU FROM CARI C LEFT JOIN1 STOK S ON S.BLKODU=C.BLKODU WHERE C.BLKODU=1",
     u"SELECT C.KODU FROM CARI C LEFT JOIN STOK S ON S.BLKODU=C.BLKODU WHERE C.BLKODU=1", u"C001"},
    {"generator", u"SELECT GEN_ID(G_A, 5) FROM RDB$DATABASE",
     u"SELECT (SELECT GEN_VALUE FROM SP_GEN_ID('G_A', 5)) FROM RDB$DATABASE", u"5"},
    {"row_wise_generator", u"SELECT !GEN_ID(G_B,1) FROM RDB$DATABASE",
     u"SELECT (SELECT GEN_VALUE FROM SP_GEN_ID('G_B',1)) FROM RDB$DATABASE", u"1"},
    {"third_generator_nested_step", u"SELECT #3GEN_ID(G_C,(2+3)) FROM RDB$DATABASE",
     u"SELECT (SELECT GEN_VALUE FROM SP_GEN_ID('G_C',(2+3))) FROM RDB$DATABASE", u"5"},
    {"document_number", u"SELECT GM_FISNOURET((40+2)) FROM RDB$DATABASE",
     u"SELECT (SELECT FIS_NO FROM FISNO_URET((40+2))) FROM RDB$DATABASE", u"1"},
    {"marker_001_day", u"SELECT CAST(#001ZAMAN#001 AS VARCHAR(30)) FROM CARI WHERE BLKODU=1",
     u"SELECT CAST(CAST(CAST(ZAMAN AS DATE) AS TIMESTAMP) AS VARCHAR(30)) FROM CARI WHERE BLKODU=1",
     u"2024-02-29 00:00:00.0000"},
    {"marker_004_pattern", u"SELECT KODU FROM CARI WHERE ADI STARTING WITH 'İki#004 #004'",
     u"SELECT KODU FROM CARI WHERE ADI STARTING WITH 'İki'", u"C002"},
    {"marker_005_time", u"SELECT CAST(#005ZAMAN#005 AS VARCHAR(20)) FROM CARI WHERE BLKODU=1",
     u"SELECT CAST(CAST(ZAMAN AS TIME) AS VARCHAR(20)) FROM CARI WHERE BLKODU=1", u"13:45:30.0000"},
    {"marker_reference", u"SELECT !002!KK C.KODU!002 FROM CARI C WHERE #002#KK#002='C003'",
     u"SELECT  C.KODU FROM CARI C WHERE  C.KODU='C003'", u"C003"},
};

// Shares one Firebird database across every test of the suite through a static pointer, while each
// test gets its own connection member because gtest builds a new fixture object per test.
class FirebirdDialect : public ::testing::TestWithParam<FirebirdRun>
{
protected:
    // Runs once before the suite; the generator statement creates the four generators the cases
    // use, G_D being reserved for the parameter-value test.
    static void SetUpTestSuite()
    {
        database = std::make_unique<testsupport::FirebirdTestDatabase>(QStringList{
            QStringLiteral("CREATE GENERATOR G_A; CREATE GENERATOR G_B; CREATE GENERATOR G_C; CREATE GENERATOR G_D;")});
    }
    // Releases the shared database after the suite's last test.
    static void TearDownTestSuite() { database.reset(); }

    // Checks the shared database before opening this test's connection, so a failed setup is
    // reported with its error instead of surfacing as a query failure.
    void SetUp() override
    {
        if (!database->Ok())
            FIREBIRD_FIXTURE_FAILED(database->Error());
        // The connection is set to IB, the same driver name the rewriting is given in these tests.
        connection.SetDriverName(QStringLiteral("IB"));
        connection.SetParams(database->EngineParams());
        connection.Open();
    }

    // The first column of the first row the statement answers.
    QString FirstValue(const QString &sql)
    {
        platform::TADQuery query;
        query.SetConnection(&connection);
        query.SetSQLText(sql);
        query.Open();
        return query.Eof() ? QStringLiteral("<no row>") : query.Fields()[0]->AsString();
    }

    // Owned by the suite: set in SetUpTestSuite and reset in TearDownTestSuite.
    static std::unique_ptr<testsupport::FirebirdTestDatabase> database;
    platform::TADConnection connection;
};

// The out-of-class definition the static member needs; it starts empty until SetUpTestSuite fills
// it.
std::unique_ptr<testsupport::FirebirdTestDatabase> FirebirdDialect::database;

// Checks both layers: the rewritten text must match exactly, and the database must accept it and
// return the expected first value.
TEST_P(FirebirdDialect, RewrittenTextRuns)
{
    const FirebirdRun &c = GetParam();
    const QString sql = QueryOpenSQL(QStringLiteral("IB"), QString::fromUtf16(c.sql), false);
    EXPECT_EQ(sql, QString::fromUtf16(c.rewritten));
    EXPECT_EQ(FirstValue(sql), QString::fromUtf16(c.firstValue));
}

INSTANTIATE_TEST_SUITE_P(Fixture, FirebirdDialect, ::testing::ValuesIn(kFirebirdRuns),
                         [](const auto &info) { return std::string(info.param.what); });

// One written text, two outcomes. QueryOpenSQL keeps the "#003" content and runs KODU||ADI, giving
// "C002İkinci". CleanIBMarkers drops "||ADI" with its marks, giving "C002". In the last query the
// whole "#001" block, literal included, is removed, leaving SELECT KODU.
TEST_F(FirebirdDialect, BlockContentStaysOnOpenAndGoesWithMarkerCleaning)
{
    const QString written = QStringLiteral("SELECT KODU#003||ADI#003 FROM CARI WHERE BLKODU=2");
    EXPECT_EQ(FirstValue(QueryOpenSQL(QStringLiteral("IB"), written, false)), QStringLiteral("C002İkinci"));
    EXPECT_EQ(FirstValue(CleanIBMarkers(written)), QStringLiteral("C002"));
    EXPECT_EQ(FirstValue(CleanIBMarkers(QStringLiteral("SELECT KODU#001 || 'x'#001 FROM CARI WHERE BLKODU=3"))),
              QStringLiteral("C003"));
}

// A statement is rewritten, its parameter values are not: text holding the programs'
// own forms is stored as it was given.
TEST_F(FirebirdDialect, ParameterValuesAreStoredUnchanged)
{
    // Holds marker blocks, a generator call, a join form and a literal, all of which the rewriting
    // would change if they appeared in statement text.
    const QString value = QStringLiteral("#001x#001 || GEN_ID(G,1) LEFT JOIN1 'q' #004%#004");
    // Only the statement passes through ConvertSQLDialect; the value is bound to :ADI afterwards
    // and never rewritten.
    const QString sql = ConvertSQLDialect(
        QStringLiteral("IB"), QStringLiteral("INSERT INTO STOK (BLKODU, STOKADI) VALUES (GEN_ID(G_D,1), :ADI)"), false);
    EXPECT_EQ(sql, QStringLiteral("INSERT INTO STOK (BLKODU, STOKADI) VALUES ((SELECT GEN_VALUE FROM SP_GEN_ID('G_D',1)), :ADI)"));
    // Commits before reading back, so the separate read through the database helper sees the row.
    connection.StartTransaction();
    connection.ExecSQL(sql, {value});
    connection.Commit();
    // G_D is fresh and stepped by 1, so the new row has BLKODU=1. The stored text must equal the
    // bound value character for character.
    EXPECT_EQ(database->IsqlValues(QStringLiteral("SELECT STOKADI FROM STOK WHERE BLKODU=1;")), QStringList{value});
}
