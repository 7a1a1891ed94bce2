#include "core/exchange/long_text_cutter.h"

#include <algorithm>
#include <cstring>

namespace fvm {

namespace {

constexpr qint64 SOURCE_PIECE = 64 * 1024;
// Longer than any entity reference a reader accepts; past it, it is no
// reference (the XML reader refuses it) and counts as text.
constexpr qsizetype LONGEST_ENTITY = 64;

// The UTF-16 units of the character an entity reference ("amp", "#233",
// "#x1F384") stands for.
qsizetype entity_units(const QByteArray& entity)
{
    if (!entity.startsWith('#'))
        return 1;
    const bool hex = entity.size() > 1 && (entity[1] == 'x' || entity[1] == 'X');
    bool ok = false;
    const qulonglong value = entity.mid(hex ? 2 : 1).toULongLong(&ok, hex ? 16 : 10);
    return ok && value > 0xFFFF ? 2 : 1;
}

}  // namespace

LongTextCutter::LongTextCutter(QIODevice& source, qsizetype limit) : source_(source), limit_(limit)
{
    QIODevice::open(QIODevice::ReadOnly);
}

qint64 LongTextCutter::readData(char* data, qint64 max_size)
{
    while (out_at_ == out_.size()) {
        out_.clear();
        out_at_ = 0;
        if (in_at_ == in_.size()) {
            in_ = source_.read(SOURCE_PIECE);
            in_at_ = 0;
            if (in_.isEmpty())
                return source_.atEnd() || !source_.isOpen() ? 0 : -1;
        }
        while (in_at_ < in_.size() && out_.size() < SOURCE_PIECE)
            feed(in_[in_at_++]);
    }
    const qint64 n = std::min<qint64>(max_size, out_.size() - out_at_);
    std::memcpy(data, out_.constData() + out_at_, static_cast<size_t>(n));
    out_at_ += n;
    return n;
}

void LongTextCutter::end_of_markup(bool element)
{
    state_ = State::Text;
    utf8_left_ = 0;
    in_entity_ = false;
    // An element's tag ends a run; a comment, an instruction or a CDATA
    // section doesn't: the text around them reads as one.
    if (element) {
        units_ = 0;
        dropping_ = false;
    }
}

void LongTextCutter::counted(qsizetype units)
{
    units_ += units;
    if (units_ > limit_) {
        dropping_ = true;
        cut_any_ = true;
    }
}

void LongTextCutter::text_byte(char c)
{
    const auto b = static_cast<unsigned char>(c);
    if (dropping_)
        return;
    out_ += c;
    if (utf8_left_ > 0) {
        if (--utf8_left_ == 0)
            counted(utf8_units_);
        return;
    }
    if (in_entity_) {
        if (c == ';') {
            in_entity_ = false;
            counted(entity_units(entity_));
        } else if (entity_.size() >= LONGEST_ENTITY) {
            in_entity_ = false;
            counted(1);
        } else {
            entity_ += c;
        }
        return;
    }
    if (c == '&' && state_ == State::Text) {
        in_entity_ = true;
        entity_.clear();
        return;
    }
    if (b >= 0xF0) {
        utf8_left_ = 3;
        utf8_units_ = 2;
    } else if (b >= 0xE0) {
        utf8_left_ = 2;
        utf8_units_ = 1;
    } else if (b >= 0xC0) {
        utf8_left_ = 1;
        utf8_units_ = 1;
    } else if (state_ != State::CData || c != ']') {
        // In CDATA a ']' may begin its end, which must come through whole.
        counted(1);
    }
}

void LongTextCutter::tag_byte(char c)
{
    out_ += c;
    if (quote_ != 0) {
        if (c == quote_)
            quote_ = 0;
    } else if (c == '"' || c == '\'') {
        quote_ = c;
    } else if (c == '>') {
        end_of_markup(true);
    }
}

void LongTextCutter::open_byte(char c)
{
    head_ += c;
    static const QByteArray comment("!--");
    static const QByteArray cdata("![CDATA[");
    if (head_ == "?") {
        out_ += c;
        state_ = State::Instruction;
        marks_ = 0;
    } else if (head_ == comment) {
        out_ += c;
        state_ = State::Comment;
        marks_ = 0;
    } else if (head_ == cdata) {
        out_ += c;
        state_ = State::CData;
        marks_ = 0;
        utf8_left_ = 0;
    } else if (comment.startsWith(head_) || cdata.startsWith(head_)) {
        out_ += c;
    } else {
        state_ = State::Tag;
        quote_ = 0;
        // Whatever came of the head before is passed already; only this byte
        // is the tag's to judge (a quote, a '>').
        tag_byte(c);
    }
}

void LongTextCutter::feed(char c)
{
    switch (state_) {
    case State::Text:
        if (c == '<') {
            out_ += c;
            state_ = State::Open;
            head_.clear();
            return;
        }
        text_byte(c);
        return;
    case State::Open:
        open_byte(c);
        return;
    case State::Tag:
        tag_byte(c);
        return;
    case State::Comment:
        out_ += c;
        if (c == '>' && marks_ >= 2)
            end_of_markup(false);
        marks_ = c == '-' ? marks_ + 1 : 0;
        return;
    case State::Instruction:
        out_ += c;
        if (c == '>' && marks_ > 0)
            end_of_markup(false);
        marks_ = c == '?' ? 1 : 0;
        return;
    case State::CData:
        if (c == '>' && marks_ >= 2) {
            // Its end comes through whole, also when what stood before it was cut.
            if (dropping_)
                out_ += "]]";
            out_ += c;
            end_of_markup(false);
            return;
        }
        if (c == ']') {
            ++marks_;
            if (!dropping_)
                out_ += c;
            return;
        }
        // The ']' before were text after all.
        if (marks_ > 0 && !dropping_)
            counted(marks_);
        marks_ = 0;
        text_byte(c);
        return;
    }
}

}  // namespace fvm
