/*
 * Lays out the reports screen and runs the two CSV exports. The constructor fills a scrolling page
 * with buttons and the announcement card; a click goes straight to a member function of the
 * application, so the screen itself holds no export state. show_reports replaces the current
 * content with a newly built screen. The CSV members differ just in the kind and the title they
 * pass to run_csv_export, which takes the export from the folder to the opened file.
 */
#include "ui/reports/reports_screen.h"

#include <QBoxLayout>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

#include "core/constants.h"
#include "core/exchange/csv_export.h"
#include "ui/app.h"
#include "ui/collection/delete_undo.h"
#include "ui/reports/export_confirmation.h"

namespace fvm {

namespace {

// One button as data: its name for lookups, its look and what it starts. The action takes no
// arguments, so it can be connected to clicked as it is; Qt drops the signal's checked flag.
struct ReportButton {
    const char* object_name;
    QString text;
    QString fill;
    QString hover;
    void (FlonkerveldManagerApp::*action)();
};

}  // namespace

ReportsScreen::ReportsScreen(FlonkerveldManagerApp& app, QWidget* parent) : QWidget(parent), app_(app)
{
    setObjectName(QStringLiteral("reports_screen"));
    const Fonts& fonts = app_.fonts();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(28, 8, 28, 28);
    outer->setSpacing(0);

    QFrame* panel = make_named_card(this, QStringLiteral("reports_panel"), COLOR_PANEL, 18);
    outer->addWidget(panel, 1);
    auto* panel_layout = new QVBoxLayout(panel);
    panel_layout->setContentsMargins(2, 2, 2, 2);

    // The buttons and the card scroll inside the panel on a low screen.
    QScrollArea* scroll = make_scroll_area(panel);
    panel_layout->addWidget(scroll);
    // Made without a parent: setWidget below hands it to the scroll area, which then owns and
    // deletes it.
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("reports_page"));
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(26, 26, 26, 26);
    layout->setSpacing(14);

    // The order here is the order on the screen, from top to bottom. Object names have to stay
    // unique, or a findChild by name could return another button than the one meant.
    const ReportButton buttons[] = {
        {"btn_collection_pdf", QStringLiteral("Collectie-overzicht PDF maken"), COLOR_NAVY, COLOR_NAVY_DARK,
         &FlonkerveldManagerApp::export_collection_pdf},
        {"btn_collection_csv", QStringLiteral("Collectie exporteren naar CSV"), COLOR_OK, COLOR_OK_HOVER,
         &FlonkerveldManagerApp::export_collection_csv},
        {"btn_financial_csv", QStringLiteral("Financieel overzicht CSV maken"), COLOR_WARN, QStringLiteral("#C2410C"),
         &FlonkerveldManagerApp::export_financial_csv},
        {"btn_insurance_pdf", QStringLiteral("Verzekeringsrapport PDF maken"), COLOR_GOLD, COLOR_GOLD_HOVER,
         &FlonkerveldManagerApp::export_insurance_pdf},
        {"btn_storage_pdf", QStringLiteral("Opslagoverzicht PDF maken"), COLOR_NAVY, COLOR_NAVY_DARK,
         &FlonkerveldManagerApp::export_storage_pdf},
        {"btn_box_labels", QStringLiteral("Doosetiketten PDF maken"), COLOR_NAVY, COLOR_NAVY_DARK,
         &FlonkerveldManagerApp::show_box_labels_window},
        {"btn_insurance_dossier", QStringLiteral("Verzekeringsdossier maken"), COLOR_GOLD, COLOR_GOLD_HOVER,
         &FlonkerveldManagerApp::show_dossier_window},
        {"btn_wishlist_pdf", QStringLiteral("Verlanglijst PDF maken"), COLOR_NAVY, COLOR_NAVY_DARK,
         &FlonkerveldManagerApp::export_wishlist_pdf},
        {"btn_collection_xlsx", QStringLiteral("Collectie exporteren naar Excel"), COLOR_OK, COLOR_OK_HOVER,
         &FlonkerveldManagerApp::export_collection_xlsx},
    };
    const auto add_button = [&](const ReportButton& b) {
        QPushButton* button = make_button(page, b.text, fonts.FONT_BUTTON, b.fill, b.hover, COLOR_WHITE);
        button->setObjectName(QString::fromLatin1(b.object_name));
        button->setFixedHeight(50);
        button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // Straight to the action: g++ 12 with its undefined-behaviour checks
        // miscompiles a lambda that captures this and a member pointer.
        connect(button, &QPushButton::clicked, &app_, b.action);
        layout->addWidget(button, 0, Qt::AlignLeft);
    };
    for (const ReportButton& b : buttons)
        add_button(b);
    add_button({"btn_import", QStringLiteral("Importeren uit Excel of CSV"), COLOR_NAVY, COLOR_NAVY_DARK,
                &FlonkerveldManagerApp::show_import});
    // Asked once, while the screen is built: a later import or undo doesn't change these buttons
    // until the screen is made anew.
    if (has_import_to_undo()) {
        add_button({"btn_undo_import", QStringLiteral("Laatste import ongedaan maken"), COLOR_DANGER,
                    COLOR_DANGER_HOVER, &FlonkerveldManagerApp::undo_last_import});
        // Looked up by name, as add_button returns nothing. The lookup has to come after
        // add_button, which names the button and puts it in the page.
        mark_undo_button(findChild<QPushButton*>(QStringLiteral("btn_undo_import")));
    }

    layout->addSpacing(10);
    add_roadmap_card(page, QStringLiteral("🚧 Binnenkort beschikbaar"), roadmap_lines());
    // Takes up the height left over, so the buttons and the card stay together at the top of a
    // tall screen.
    layout->addStretch(1);
}

bool ReportsScreen::has_import_to_undo() const
{
    // A read failure must not keep the whole screen from opening, so it counts as nothing to undo.
    try {
        return app_.db().has_import_undo();
    } catch (const DatabaseError&) {
        return false;  // the button would find nothing to undo either
    }
}

QStringList ReportsScreen::roadmap_lines()
{
    return {
        QStringLiteral("Gepland voor een volgende update:"),
        QString(),
        QStringLiteral("Heeft u een idee of wens?"),
        QStringLiteral("Mail naar: ") + SUPPORT_EMAIL,
        QStringLiteral("Onderwerp: Flonkerveld wens/idee"),
    };
}

QFrame* ReportsScreen::add_roadmap_card(QWidget* parent, const QString& title, const QStringList& lines)
{
    const Fonts& fonts = app_.fonts();
    QFrame* card = make_named_card(parent, QStringLiteral("roadmap_card"), COLOR_SNOW, 14);

    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(8);

    QLabel* title_label = make_label(card, title, fonts.FONT_SECTION, COLOR_NAVY_DARK);
    title_label->setObjectName(QStringLiteral("roadmap_title"));
    layout->addWidget(title_label);

    // One label holds all the lines, so an empty entry becomes a blank line: "A", "" and "B" show
    // as two lines of text with a gap between them.
    QLabel* text = make_label(card, lines.join(QLatin1Char('\n')), fonts.FONT_TEXT, COLOR_TEXT);
    text->setObjectName(QStringLiteral("roadmap_text"));
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(text);

    // Without a layout on parent, or with one that is no box layout, the cast gives null. The card
    // is then still returned, but the caller has to place it.
    if (auto* box = qobject_cast<QBoxLayout*>(parent->layout()))
        box->addWidget(card);
    return card;
}

void FlonkerveldManagerApp::show_reports()
{
    clear_content();
    header(QStringLiteral("Rapporten"), QStringLiteral("Maak PDF-overzichten voor collectie en verzekering"));
    set_body(new ReportsScreen(*this));
}

namespace {

// Runs one CSV export. write_csv_export hands back a failure in its result, with the path it
// tried, so ok has to be tested before the file is confirmed or opened.
void run_csv_export(FlonkerveldManagerApp& app, CsvExport kind, const QString& done_title)
{
    const std::optional<QString> folder = app.export_folder_for_writing();
    if (!folder)
        return;
    const CsvExportResult result = write_csv_export(kind, app.db(), *folder, app.clock().now(), app.file_ops());
    // Native separators are for the texts the user reads; confirming and opening get result.path
    // unchanged.
    const QString shown_path = QDir::toNativeSeparators(result.path);
    if (!result.ok) {
        app.dialogs().error(&app, QStringLiteral("Export mislukt"),
                            QStringLiteral("Het CSV-bestand kon niet worden opgeslagen:\n%1\n\nReden: %2")
                                .arg(shown_path, result.error));
        return;
    }
    confirm_written_file(app, &app, done_title, QStringLiteral("CSV-bestand opgeslagen in:\n") + shown_path,
                         result.path);
    // Whether an application could be started is not the export's concern.
    (void)app.desktop().open_file(result.path);
}

}  // namespace

void FlonkerveldManagerApp::export_collection_csv()
{
    run_csv_export(*this, CsvExport::Collection, QStringLiteral("CSV gemaakt"));
}

void FlonkerveldManagerApp::export_financial_csv()
{
    run_csv_export(*this, CsvExport::Financial, QStringLiteral("Financieel CSV gemaakt"));
}

}  // namespace fvm
