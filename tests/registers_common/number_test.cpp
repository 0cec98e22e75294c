// Record numbers: composition, serials of leaf texts, zero fill, number-taken check, the serial
// range of a class with its hints, and the next number of a class.
#include "registers/common/ClassTree.h"
#include "registers/common/RecordNumber.h"
#include "registers_common/RegisterFixture.h"

#include <QComboBox>

using namespace modGeneral;

// ---- composition (pure) ----

struct ComposeCase {
    // Parts in the order they are joined: prefix, link symbol, year part, serial and end symbol.
    const char* prefix;
    const char* link;
    const char* year;
    const char* serial;
    const char* end;
    const char* expected;
};

TEST(ComposeRecordNumber, JoinsThePartsAndFoldsHyphens)
{
    // Traced: the parts are concatenated, every run of hyphens folds to one, and hyphens at the
    // start are dropped. So Co.--R1-N1 with - and (2004) gives Co.-R1-N1-(2004)008. A---B with --,
    // 001 and - gives A-B-001-, keeping the trailing hyphen. -- with - and 001 leaves 001. Other
    // separators, such as //, stay as written.
    const ComposeCase cases[] = {
        {"Co.-I-R1-N1", "-", "(2004)", "008", "", "Co.-I-R1-N1-(2004)008"},
        {"Co.-I-R1-N1", "-", "", "008", "", "Co.-I-R1-N1-008"},                  // year off
        {"", "-", "(2004)", "008", "", "(2004)008"},                              // empty prefix
        {"Co.--R1-N1", "-", "(2004)", "008", "", "Co.-R1-N1-(2004)008"},         // empty code inside
        {"-I-R1-N1", "-", "(2004)", "008", "", "I-R1-N1-(2004)008"},             // leading hyphen
        {"Co.-I-R1-N1", "/", "(2004)", "008", "", "Co.-I-R1-N1/(2004)008"},      // other link symbol
        {"Co.//I", "//", "", "008", "", "Co.//I//008"},                          // only hyphens fold
        {"Co.-I-R1-N1", "-", "(2004)", "008", "号", "Co.-I-R1-N1-(2004)008号"},  // end symbol
        {"A---B", "--", "", "001", "-", "A-B-001-"},                             // runs of any length
        {"--", "-", "", "001", "", "001"},
        {"", "", "", "001", "", "001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComposeRecordNumber(S(c.prefix), S(c.link), S(c.year), S(c.serial), S(c.end)), S(c.expected))
            << c.prefix << " " << c.link;
    }
}

// ---- serials of leaf texts ----

class SerialTest : public RegisterFixture
{
};

struct SerialCase {
    const char* text;
    const char* insertYear;  // nullptr: key missing
    const char* link;
    const char* end;
    // nullopt when no serial can be taken; 0 when the text holds no digits.
    std::optional<int> serial;
    const char* rest;  // the text the serial was read from
};

TEST_F(SerialTest, LeafTextsGiveTheirSerial)
{
    // Traced: the serial comes from the text inside the last 【 with the end symbol stripped. With
    // the year in, it follows (2004); CoIR1N1005 with an empty link gives 1005. Blanks between
    // digits are ignored. 40000, an empty bracket and text shorter than the end symbol give
    // nullopt. The insert-year value is read without case, and 0 and False drop the year.
    const SerialCase cases[] = {
        {"通知【Co.-I-R1-N1-(2004)005】", "True", "-", "", 5, "005"},
        {"通知【Co.-I-R1-N1-(2004)005】", "TRUE", "-", "", 5, "005"},
        {"通知【Co.-I-R1-N1-(2004)005】", nullptr, "-", "", 5, "005"},  // missing: the year is in
        {"通知【Co.-I-R1-N1-005】", "False", "-", "", 5, "005"},
        {"通知【Co.-I-R1-N1-005】", "0", "-", "", 5, "005"},
        {"通知【CoIR1N1005号】", "False", "", "号", 1005, "1005"},
        {"通知【007】", "False", "", "", 7, "007"},
        {"通知【Co.-I-(2004)012号】", "True", "-", "号", 12, "012"},
        {"a【b【Co.-I-(2004)012】", "True", "-", "", 12, "012"},  // name holding 【
        {"通知【Co.-I-(2004)0 12】", "True", "-", "", 12, "0 12"},  // blanks between digits
        {"通知【Co.-I-(2004)x】", "True", "-", "", 0, "x"},         // no number: 0
        {"通知【Co.-I-(2004)40000】", "True", "-", "", std::nullopt, nullptr},
        {"通知【", "True", "-", "", std::nullopt, nullptr},
        {"通知【(2004)5】", "True", "-", "号号", std::nullopt, nullptr},  // shorter than the end symbol
    };
    for (const auto& c : cases) {
        // An absent value is written as an empty string, and the missing-key case expects it to be
        // read with the year in.
        if (c.insertYear)
            set("No-Rule", "BoolInsertYear", S(c.insertYear));
        else
            set("No-Rule", "BoolInsertYear", QString());
        set("No-Rule", "LinkSymbol", S(c.link));
        set("No-Rule", "NoEndSymbol", S(c.end));
        // The text is passed by reference and rewritten to the part the serial was read from,
        // which the rest field checks.
        QString text = S(c.text);
        EXPECT_EQ(GetSerialFromNodeText(text), c.serial) << c.text;
        if (c.rest) {
            EXPECT_EQ(text, S(c.rest)) << c.text;
        }
        // Each call caches the link and end symbols in globals, refreshed from the settings this
        // case changed.
        EXPECT_EQ(CachedLinkSymbol, S(c.link));
        EXPECT_EQ(CachedEndSymbol, S(c.end));
    }
}

TEST_F(SerialTest, PadSerialFillsToTheDigitCount)
{
    struct Case {
        const char* digits;
        const char* serial;
        std::optional<QString> expected;
    };
    // Traced: the serial is trimmed and zero-filled to the count, so " 12 " with 3 gives 012. A
    // serial longer than the count, or a count that is not a number, gives nullopt. A count of 2.5
    // gives two digits.
    const Case cases[] = {
        {"3", "5", QStringLiteral("005")},   {"3", " 12 ", QStringLiteral("012")}, {"3", "123", QStringLiteral("123")},
        {"3", "1234", std::nullopt},         {"5", "7", QStringLiteral("00007")},  {"2.5", "7", QStringLiteral("07")},
        {"abc", "7", std::nullopt},          {"", "7", std::nullopt},
    };
    for (const auto& c : cases) {
        set("No-Rule", "NoDigitsCount", S(c.digits));
        EXPECT_EQ(PadSerial(S(c.serial)), c.expected) << c.digits << " " << c.serial;
    }
}

// ---- number taken ----

class NumberTakenTest : public RegisterFixture
{
};

TEST_F(NumberTakenTest, FindsTrimmedNumbersAndSkipsWhileBrowsing)
{
    // One incoming record and one drawing record are what the cases look for.
    insertRows("infile", {{{"inceptno", "Co.-I-R1-N1-(2004)005"}, {"filename", "通知"}}});
    insertRows("drawing", {{{"requisitionno", "T-001"}}});
    const QString taken = S("编号验证错误：\r该编号已被占用，请检查最大编号！");

    struct Case {
        const RegisterInfo& reg;
        const char* status;
        const char* number;
        bool expected;
    };
    // Traced: the stored number matches when trimmed and regardless of case. Under the browsing
    // status, nothing is checked. The outgoing register does not see the incoming record. The
    // drawing register checks its requisition number even with an empty status. A number holding
    // quotes finds nothing and sets no error.
    const Case cases[] = {
        {IncomingRegister(), "编辑新记录", "Co.-I-R1-N1-(2004)005", true},
        {IncomingRegister(), "编辑新记录", "  Co.-I-R1-N1-(2004)005 ", true},
        {IncomingRegister(), "编辑新记录", "co.-i-r1-n1-(2004)005", true},  // numbers match without case
        {IncomingRegister(), "编辑新记录", "Co.-I-R1-N1-(2004)006", false},
        {IncomingRegister(), "修改记录！", "Co.-I-R1-N1-(2004)005", true},
        {IncomingRegister(), "浏览记录", "Co.-I-R1-N1-(2004)005", false},
        {OutgoingRegister(), "编辑新记录", "Co.-I-R1-N1-(2004)005", false},
        {DrawingRegister(), "", "T-001", true},
        {IncomingRegister(), "编辑新记录", "x' OR '1'='1", false},
    };
    for (const auto& c : cases) {
        setStatus(S(c.status));
        dialogs.clear();
        Db::Error error;
        EXPECT_EQ(IsNumberTaken(c.reg, S(c.number), &error), c.expected) << c.number << " " << c.status;
        EXPECT_FALSE(error.isSet());
        // The message appears only when the number is taken, and then exactly once.
        ASSERT_EQ(dialogs.shown.size(), c.expected ? 1 : 0) << c.number;
        if (c.expected) {
            EXPECT_EQ(dialogs.shown[0].text, taken);
            EXPECT_EQ(dialogs.shown[0].style, Dialogs::Style::Exclamation);
            EXPECT_EQ(dialogs.shown[0].title, S("错误"));
        }
    }
}

TEST_F(NumberTakenTest, AFailingQueryIsReportedToTheCallerWithoutMessage)
{
    // With the connection closed the query fails and the result is false, as for a free number, so
    // callers must read error to tell the two apart; no message is shown.
    modGeneral::CloseDbConnection();
    Db::Error error;
    EXPECT_FALSE(IsNumberTaken(IncomingRegister(), QStringLiteral("1"), &error));
    EXPECT_TRUE(error.isSet());
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

// ---- serial range of a class, hints, next number ----

class ClassRangeTest : public RegisterFixture
{
protected:
    void SetUp() override
    {
        RegisterFixture::SetUp();
        tree = new QTreeWidget;  // top-level widgets are deleted by the fixture's TearDown
        combo = new QComboBox;
        build();
    }
    // Clears and reloads the incoming register's type tree, so leaves added by an earlier case are
    // gone, then finds the 2004 node of class 0, 0 that the cases fill.
    void build()
    {
        tree->clear();
        ASSERT_TRUE(LoadTypeTree(tree, combo, IncomingRegister()));
        classNode = FindNode(tree, ClassNodeKey(0, 0, QStringLiteral("2004")));
        ASSERT_NE(classNode, nullptr);
    }
    void leaves(std::initializer_list<const char*> numbers)
    {
        // Leaf ids restart at 1 on each call.
        qint64 id = 1;
        for (const char* n : numbers)
            AddRecordLeaf(classNode, id++, QStringLiteral("通知"), S(n));
    }
    const QString key = ClassNodeKey(0, 0, QStringLiteral("2004"));
    const QString gap = S("记录编号存在漏号现象，可能某些记录已被删除！\r\n空缺的具体编号建议借助查询列排序功能查找！");
    const QString crossYear = S("您已设置跨年度编号，请指定该类初始编号！");
    QTreeWidget* tree = nullptr;
    QComboBox* combo = nullptr;
    QTreeWidgetItem* classNode = nullptr;
};

TEST_F(ClassRangeTest, GapHintByNumberingRule)
{
    struct Case {
        std::initializer_list<const char*> numbers;
        const char* around;
        const char* alarm;
        const char* window;  // caption of the register shown maximized; nullptr: not maximized
        int max, min;
        bool gapHint;
    };
    // Traced: with AroundSetNo False the count runs from 1, so 101 to 103 expects 103 serials and
    // hints. With True it runs from Min: 103 − 101 + 1 = 3, all present, so there is no hint. 001
    // and 003 are two serials against three slots either way. The hint also needs AlarmOnEmptyNo
    // True and a register shown maximized, whatever its caption.
    const Case cases[] = {
        {{"Co.-I-R1-N1-(2004)001", "Co.-I-R1-N1-(2004)003"}, "False", "True", "文件接收", 3, 1, true},
        {{"Co.-I-R1-N1-(2004)001", "Co.-I-R1-N1-(2004)003"}, "True", "True", "文件接收", 3, 1, true},
        {{"Co.-I-R1-N1-(2004)001", "Co.-I-R1-N1-(2004)003"}, "False", "False", "文件接收", 3, 1, false},
        {{"Co.-I-R1-N1-(2004)001", "Co.-I-R1-N1-(2004)003"}, "False", "True", nullptr, 3, 1, false},
        {{"Co.-I-R1-N1-(2004)001", "Co.-I-R1-N1-(2004)003"}, "False", "True", "文件发放", 3, 1, true},
        {{"Co.-I-R1-N1-(2004)101", "Co.-I-R1-N1-(2004)102", "Co.-I-R1-N1-(2004)103"}, "True", "True", "文件接收", 103, 101, false},
        {{"Co.-I-R1-N1-(2004)101", "Co.-I-R1-N1-(2004)102", "Co.-I-R1-N1-(2004)103"}, "False", "True", "文件接收", 103, 101, true},
        {{"Co.-I-R1-N1-(2004)101", "Co.-I-R1-N1-(2004)103"}, "", "True", "文件接收", 103, 101, true},  // neither: Max-Min+1
        {{"Co.-I-R1-N1-(2004)101", "Co.-I-R1-N1-(2004)102"}, "", "True", "文件接收", 102, 101, false},
        // The largest serial counts, wherever its leaf stands.
        {{"Co.-I-R1-N1-(2004)009", "Co.-I-R1-N1-(2004)003"}, "True", "False", "文件接收", 9, 3, false},
    };
    for (const auto& c : cases) {
        build();
        leaves(c.numbers);
        set("No-Rule", "AroundSetNo", S(c.around));
        set("Other", "AlarmOnEmptyNo", S(c.alarm));
        // A case without a caption still shows a register, but not maximized.
        showRegister(c.window ? S(c.window) : QStringLiteral("文件接收"), c.window != nullptr);
        dialogs.clear();
        const auto range = GetClassNumberRange(tree, key);
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->Max, c.max);
        EXPECT_EQ(range->Min, c.min);
        // sawText looks for the hint among all dialogs shown since clear().
        EXPECT_EQ(dialogs.sawText(gap), c.gapHint) << c.around << " " << c.max;
        if (c.gapHint) {
            EXPECT_EQ(dialogs.shown.last().style, Dialogs::Style::Information);
            EXPECT_EQ(dialogs.shown.last().title, S("提示"));
        }
    }
}

TEST_F(ClassRangeTest, NoGapHintWhileBrowsing)
{
    leaves({"Co.-I-R1-N1-(2004)001", "Co.-I-R1-N1-(2004)003"});
    showRegister(QStringLiteral("文件接收"), true);
    // BrowsingRecord is a global; set here, it suppresses the hint despite a gap and a maximized
    // register.
    BrowsingRecord = true;
    const auto range = GetClassNumberRange(tree, key);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->Max, 3);
    EXPECT_TRUE(dialogs.shown.isEmpty());
}

TEST_F(ClassRangeTest, CrossYearHintForAnEmptyClass)
{
    struct Case {
        const char* around;
        const char* phase;
        bool browsing;
        bool maximized;
        bool hint;
    };
    // For the empty class Max and Min are 0. The hint needs AroundSetNo true in any case, a phase
    // listing 2003 beside 2004, no browsing and a maximized register.
    const Case cases[] = {
        {"True", "2003,2004", false, true, true},   {"TRUE", "2003,2004", false, true, true},
        {"True", "2004", false, true, false},       {"True", "2003,2004", true, true, false},
        {"True", "2003,2004", false, false, false}, {"", "2003,2004", false, true, false},
        {"False", "2003,2004", false, true, false},
    };
    for (const auto& c : cases) {
        set("No-Rule", "AroundSetNo", S(c.around));
        set("Load", "Phase", S(c.phase));
        // Set in every case, because the global outlives the case.
        BrowsingRecord = c.browsing;
        showRegister(QStringLiteral("文件接收"), c.maximized);
        dialogs.clear();
        const auto range = GetClassNumberRange(tree, key);
        ASSERT_TRUE(range.has_value());
        EXPECT_EQ(range->Max, 0);
        EXPECT_EQ(range->Min, 0);
        EXPECT_EQ(dialogs.sawText(crossYear), c.hint) << c.around << " " << c.phase;
    }
}

TEST_F(ClassRangeTest, FailuresReachTheCaller)
{
    // A class the tree does not hold, and a key naming no node, both give nullopt.
    EXPECT_FALSE(GetClassNumberRange(tree, ClassNodeKey(3, 3, QStringLiteral("2004"))).has_value());
    EXPECT_FALSE(GetClassNumberRange(tree, QStringLiteral("FileClass00-2004")).has_value());
    // Only unreadable serials in the class.
    leaves({"Co.-I-R1-N1-(2004)40000"});
    EXPECT_FALSE(GetClassNumberRange(tree, key).has_value());
    // An unreadable serial beside readable ones is passed over.
    leaves({"Co.-I-R1-N1-(2004)004"});
    const auto range = GetClassNumberRange(tree, key);
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(range->Max, 4);
}

TEST_F(ClassRangeTest, NextNumberOfAClass)
{
    struct Case {
        std::initializer_list<const char*> numbers;
        const char* insertYear;
        const char* digits;
        const char* noStart;
        const char* expected;
    };
    // Traced: the next serial is Max + 1, zero-filled, so 009 and 003 give 010, and an empty class
    // starts at 001. A start of " 5 " is trimmed and added, so 007 gives 013. 999 + 1 needs four
    // digits and 32767 + 1 leaves 16 bits, so both give an empty number, as does a digit count of
    // x. Only False and 0 drop the year.
    const Case cases[] = {
        {{"Co.-I-R1-N1-(2004)007"}, "True", "3", "0", "Co.-I-R1-N1-(2004)008"},
        {{}, "True", "3", "0", "Co.-I-R1-N1-(2004)001"},
        {{"Co.-I-R1-N1-(2004)009", "Co.-I-R1-N1-(2004)003"}, "True", "3", "0", "Co.-I-R1-N1-(2004)010"},
        {{"Co.-I-R1-N1-(2004)007"}, "True", "3", " 5 ", "Co.-I-R1-N1-(2004)013"},
        {{"Co.-I-R1-N1-007"}, "False", "3", "0", "Co.-I-R1-N1-008"},
        {{"Co.-I-R1-N1-007"}, "0", "3", "0", "Co.-I-R1-N1-008"},
        {{"Co.-I-R1-N1-(2004)007"}, "1", "3", "0", "Co.-I-R1-N1-(2004)008"},
        {{"Co.-I-R1-N1-(2004)007"}, "yes", "3", "0", "Co.-I-R1-N1-(2004)008"},  // not a truth value: year in
        {{"Co.-I-R1-N1-(2004)007"}, "", "3", "0", "Co.-I-R1-N1-(2004)008"},
        {{"Co.-I-R1-N1-(2004)999"}, "True", "3", "0", ""},  // no number without its serial
        {{"Co.-I-R1-N1-(2004)007"}, "True", "x", "0", ""},
        {{"Co.-I-R1-N1-(2004)32767"}, "True", "6", "0", ""},  // beyond 16 bits
    };
    for (const auto& c : cases) {
        build();
        leaves(c.numbers);
        set("No-Rule", "BoolInsertYear", S(c.insertYear));
        set("No-Rule", "NoDigitsCount", S(c.digits));
        // Class indices 0, 0 match the key; the last argument is the start setting, as text.
        EXPECT_EQ(MakeRecordNumber(IncomingRegister(), tree, key, 0, 0, S(c.noStart)), S(c.expected))
            << c.insertYear << " " << c.digits;
    }
}

TEST_F(ClassRangeTest, NextNumberUsesTodaysYearAndTheRegistersPrefix)
{
    // The date moves into 2005 while the leaf carries 2004, so the year part must come from
    // today's date; the serial still continues from 011.
    clock.set(QDateTime(QDate(2005, 1, 3), QTime(8, 0)));
    leaves({"Co.-O-R1-N1-(2004)011"});
    // The outgoing register supplies its own prefix, with O where the incoming one has I.
    EXPECT_EQ(MakeRecordNumber(OutgoingRegister(), tree, key, 0, 0, QStringLiteral("0")), S("Co.-O-R1-N1-(2005)012"));
    EXPECT_EQ(CachedLinkSymbol, QStringLiteral("-"));
    // A class the tree does not hold starts at 1; a missing prefix is empty.
    EXPECT_EQ(MakeRecordNumber(IncomingRegister(), tree, ClassNodeKey(4, 4, QStringLiteral("2004")), 4, 4,
                               QStringLiteral("0")),
              S("(2005)001"));
}
