#pragma once

#include <QByteArray>
#include <QIODevice>

namespace fvm {

// Passes an XML part of a workbook on to the XML reader with every run of
// character data (text between tags, a CDATA section) cut off once it holds
// more than `limit` characters (UTF-16 units, as QString counts them; the
// text of an element is one run, comments and CDATA sections in it too). The
// XML reader holds a run whole before it hands it out, so a cell of 200 MB
// would be held whole, and more than once, before any check could refuse
// it. What is kept of a run is `limit` + 1 characters, whole characters and
// whole entity references, so a cut cell still reads as too long and the
// part stays well-formed XML; markup, comments and instructions pass
// unchanged. Reads the source, which must stay open, as it is read.
class LongTextCutter final : public QIODevice {
public:
    LongTextCutter(QIODevice& source, qsizetype limit);

    bool isSequential() const override { return true; }
    // True once a run was cut.
    bool cut_any() const { return cut_any_; }

protected:
    qint64 readData(char* data, qint64 max_size) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    enum class State { Text, Open, Tag, Comment, CData, Instruction };
    void feed(char c);
    void text_byte(char c);
    void tag_byte(char c);
    void open_byte(char c);
    void end_of_markup(bool element);
    // A character of a run of text is whole: count it, and cut when the run is long enough.
    void counted(qsizetype units);

    QIODevice& source_;
    qsizetype limit_;
    QByteArray in_;   // read from the source, not yet fed
    qsizetype in_at_ = 0;
    QByteArray out_;  // fed and kept, not yet read
    qsizetype out_at_ = 0;
    State state_ = State::Text;
    QByteArray head_;  // after "<", until it tells markup from a comment, CDATA or an instruction
    char quote_ = 0;
    int marks_ = 0;  // '-', ']' or '?' just before a possible end of a comment, CDATA or instruction
    qsizetype units_ = 0;
    int utf8_left_ = 0;  // continuation bytes still to come of a character
    int utf8_units_ = 0;
    bool in_entity_ = false;
    QByteArray entity_;
    bool dropping_ = false;
    bool cut_any_ = false;
};

}  // namespace fvm
