/*
 * Lists the log of deleted meals of a school year in a read-only table. Init opens the log for the
 * year and AfficheLog, run at each showing, copies its lines into the columns laid out by
 * kColonnesLogRepas. The menu command calls Init every time, so a window already docked shows a
 * new read.
 */
#include "meals/ui/Frm_RepasSupprimer.h"

#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/ListRoutines.h"
#include "meals/Class_RepasServices.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"

#include <QHeaderView>
#include <QStringList>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

struct TColonneLogRepas
{
    const char *titre;
    int largeur; // 0: hidden; -1: the list's own
};

// An entry's place is its column number, for the title and the width alike: "Annee", the twelfth,
// is column 11 and is hidden but still there. Adding or moving an entry has to go with the order
// of the fields in the log's lines.
const TColonneLogRepas kColonnesLogRepas[] = {
    {"ID Repas", 80},         {"Date repas", 100}, {"Heure repas", 100}, {"ID Type repas", 100},
    {"ID Eleve", 80},         {"ID Personnel", 80}, {"Cout", -1},        {"Date suppression", 120},
    {"Code user", 70},        {"ID Prof", -1},     {"Nom machine", 100}, {"Annee", 0},
};

} // namespace

TFrmRepasSupprimer::TFrmRepasSupprimer(QWidget *parent) : QWidget(parent), lstLog(new QTreeWidget(this))
{
    setObjectName(QStringLiteral("FrmRepasSupprimer"));
    setWindowTitle(QStringLiteral("Historique des repas supprimé"));
    lstLog->setObjectName(QStringLiteral("lstLog"));
    lstLog->setRootIsDecorated(false);
    lstLog->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstLog->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QStringList titres;
    for (const TColonneLogRepas &c : kColonnesLogRepas)
        titres << QString::fromUtf8(c.titre);
    lstLog->setHeaderLabels(titres);
    // A width of -1 meets neither branch, so "Cout" and "ID Prof" keep the default width.
    for (int i = 0; i < int(std::size(kColonnesLogRepas)); ++i) {
        const int largeur = kColonnesLogRepas[i].largeur;
        if (largeur == 0)
            lstLog->setColumnHidden(i, true);
        else if (largeur > 0)
            lstLog->setColumnWidth(i, largeur);
    }
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(lstLog);
}

TFrmRepasSupprimer::~TFrmRepasSupprimer() = default;

void TFrmRepasSupprimer::Init(TEcole *ecole)
{
    m_ecole = ecole;
    // Released first, so a null year or a failed opening leaves no log, and AfficheLog then shows
    // an empty list.
    m_log.reset();
    if (!ecole)
        return;
    // The log is opened with 15 August of the year's number: 2024 gives 15 August 2024.
    m_log = std::make_unique<TRepasSupprimer>(TDateTime::EncodeDate(ecole->AnneeScolaire, 8, 15));
}

void TFrmRepasSupprimer::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    AfficheLog();
}

void TFrmRepasSupprimer::AfficheLog()
{
    // Cleared before the test, so the rows of an earlier year never stay when there is no log.
    ClearListView(lstLog);
    if (!m_log)
        return;
    QStringList lignes;
    m_log->ListLignes(lignes);
    // Each line is one row, its fields parted by semicolons.
    FillListViewFromList(lignes, lstLog, QLatin1Char(';'));
}

void InstallRepasSupprimerCommand()
{
    TModuleCommand c;
    c.ObjectName = QStringLiteral("Logdessuppressionsrepas1");
    c.Caption = QStringLiteral("Log des suppressions repas");
    c.Action = [](TFrmMain &main) {
        // Docked already: the same window reads the log again.
        main.DockModuleForm([](QWidget *parent) { return new TFrmRepasSupprimer(parent); }, 0);
        auto *form = qobject_cast<TFrmRepasSupprimer *>(main.DockedForm());
        if (!form)
            return;
        // When the log cannot be opened, the error is shown and the command stops before showing
        // or filling the window.
        try {
            form->Init(main.Ecole());
        } catch (const Exception &e) {
            ShowError(e.Message());
            return;
        }
        // A window shown already lists the new read; else its showing does.
        const bool visible = form->isVisible();
        form->show();
        if (visible)
            form->AfficheLog();
    };
    // Registered as a menu command, with no module set, unlike the meals tab's buttons.
    RegisterMenuCommand(std::move(c));
}
