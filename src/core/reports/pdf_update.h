#pragma once

#include <map>

#include <QByteArray>

namespace fvm::pdf {

// A number as PDF syntax writes it: at most the given decimals, without
// trailing zeros ("12.5", "600", "-0.25").
QByteArray pdf_number(double value, int decimals);

// Adds objects to a finished PDF file as an incremental update: new objects,
// and new versions of existing ones, follow the file's end with a
// cross-reference section and trailer of their own, which readers take over
// the original ones. The original bytes stay as they are.
class PdfUpdate {
public:
    // Throws PdfError when the file's trailer or cross-reference table can't be read.
    explicit PdfUpdate(QByteArray original);

    // A new object number.
    int add();
    // The object's new contents: a dictionary, with its stream if any.
    void set(int number, const QByteArray& body);
    // The contents of an object as the original file holds it, up to "endobj"
    // (empty when there is no such object).
    QByteArray original_object(int number) const;

    // The original file followed by the update.
    QByteArray finish() const;

    // A stream object's contents: the dictionary's entries (without << >>)
    // and the data, compressed with /FlateDecode when asked.
    static QByteArray stream(const QByteArray& entries, const QByteArray& data, bool compress);

private:
    QByteArray original_;
    qsizetype xref_at_ = 0;
    int size_ = 0;
    QByteArray root_;
    QByteArray info_;
    QByteArray id_;
    std::map<int, qsizetype> offsets_;  // of the original objects
    std::map<int, QByteArray> objects_;
};

}  // namespace fvm::pdf
