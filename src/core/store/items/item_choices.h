#pragma once

#include <QString>
#include <QStringList>

namespace fvm {

// The choices that the item form offers for its three choice fields.
const QStringList& status_choices();      // "In collectie", "In opslag", "Te koop", "Verkocht"
const QStringList& condition_choices();   // "Nieuw", "Zeer goed", "Goed", "Redelijk", "Beschadigd"
const QStringList& sale_status_choices(); // "Niet verkocht", "Te koop", "Verkocht"

// The offered choice that equals the text without regard to case, so a typed
// "verkocht" is stored as "Verkocht" and counts as sold; any other text comes
// back as it is.
QString match_choice(const QString& text, const QStringList& choices);

}  // namespace fvm
