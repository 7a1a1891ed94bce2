#pragma once

#include <QStringList>
#include <QWidget>

class QFrame;

namespace fvm {

class FlonkerveldManagerApp;

// The reports screen's body: the report and export buttons, the import (and,
// after an import, its undo) and the card that announces what is planned.
class ReportsScreen : public QWidget {
    Q_OBJECT
public:
    explicit ReportsScreen(FlonkerveldManagerApp& app, QWidget* parent = nullptr);

    // Adds the announcement card (title, then the lines as one text) to the
    // end of parent's layout and returns it. Text only: nothing in it reacts.
    QFrame* add_roadmap_card(QWidget* parent, const QString& title, const QStringList& lines);

    // The lines of the card on this screen.
    static QStringList roadmap_lines();

private:
    // Whether the last import left something to undo.
    bool has_import_to_undo() const;

    FlonkerveldManagerApp& app_;
};

}  // namespace fvm
