/*
 * Sets up a sanction schedule grid and moves data both ways between its text cells and the
 * THoraireSanction entries behind its rows. The grid is the only link between a row and its entry:
 * the entry's address is kept in the date cell. PrepareGrilleHoraires must run first, since it
 * creates the columns the other functions address. After that, ReporteLigneSurHoraire carries
 * typed text into entries and EcritLigneHoraire writes entries back as text.
 */
#include "discipline/ui/GrilleHoraires.h"

#include "core/base/ui/ModalRunner.h"
#include "core/ui/StringGrid.h"
#include "discipline/Class_Discipline.h"
#include "discipline/SanctionSaisie.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// First role Qt leaves to applications, so the stored address does not clash with the cell's own
// text.
constexpr int kRoleHoraire = Qt::UserRole;
}

// The order of the addColumn calls must match the ch... column indexes used throughout.
void PrepareGrilleHoraires(TStringGrid *grille, int lignes, bool avecControle)
{
    grille->clearColumns();
    grille->addColumn(QStringLiteral("date"), QStringLiteral("Date de la sanction"), 130);
    grille->addColumn(QStringLiteral("debut"), QStringLiteral("Hre début"), 70);
    grille->addColumn(QStringLiteral("fin"), QStringLiteral("Hre de fin"), 70);
    if (avecControle) {
        grille->addColumn(QStringLiteral("controle"), QStringLiteral("Contrôlé par"), 90);
        grille->addColumn(QStringLiteral("realise"), QStringLiteral("Réalisée"), 60);
        grille->setColumnReadOnly(chControleur, true);
        grille->setColumnReadOnly(chRealise, true);
    }
    grille->setRowCount(lignes);
    grille->verticalHeader()->setDefaultSectionSize(18);
    grille->verticalHeader()->hide();
    grille->setEditTriggers(QAbstractItemView::AllEditTriggers);
    ValideCellulesHoraires(grille);
}

void ValideCellulesHoraires(TStringGrid *grille)
{
    // The handler is stored in the grid itself, so it holds a guarded pointer that turns null if
    // the grid is destroyed.
    QPointer<TStringGrid> g(grille);
    grille->setCommitHandler([g](int row, int column, QString &text) {
        if (CelluleHoraireValide(column, text))
            return true;
        // text is a reference, so clearing it replaces what was typed.
        text.clear();
        // The cell cannot be left while its text is wrong.
        QTimer::singleShot(0, g, [g, row, column] {
            if (!g)
                return;
            g->setCurrentCell(row, column);
            g->setFocus();
        });
        return true;
    });
}

THoraireSanction *HoraireDeLigne(const TStringGrid *grille, int ligne)
{
    // A row without an entry has no stored value, which converts to 0 and so to null.
    return reinterpret_cast<THoraireSanction *>(
        grille->cellData(ligne, chDate, kRoleHoraire).value<quintptr>());
}

void SetHoraireDeLigne(TStringGrid *grille, int ligne, THoraireSanction *entree)
{
    // Only the address is stored: the grid never deletes the entry, and passing null detaches it.
    grille->setCellData(ligne, chDate, kRoleHoraire, QVariant::fromValue(reinterpret_cast<quintptr>(entree)));
}

bool ReporteLigneSurHoraire(TStringGrid *grille, int ligne, bool avecControle)
{
    THoraireSanction *h = HoraireDeLigne(grille, ligne);
    const bool cree = h == nullptr;
    if (cree) {
        h = new THoraireSanction;
        SetHoraireDeLigne(grille, ligne, h);
    }
    TDateTime v;
    // An unreadable or zero date leaves the entry's date alone, whereas the times below are reset.
    // Blanking both the date and the start of an entry dated 3 March keeps 3 March but zeroes the
    // start.
    if (LitDateHoraire(grille->cellText(ligne, chDate), v) && !v.IsZero())
        h->DateSanction = v;
    h->HeureDebut = LitHeureHoraire(grille->cellText(ligne, chDebut), v) ? v : TDateTime();
    h->HeureFin = LitHeureHoraire(grille->cellText(ligne, chFin), v) ? v : TDateTime();
    if (avecControle)
        h->Controleur = grille->cellText(ligne, chControleur);
    return cree;
}

void EcritLigneHoraire(TStringGrid *grille, int ligne, const THoraireSanction *entree)
{
    grille->setCellText(ligne, chDate, entree ? TexteDateHoraire(entree->DateSanction) : QString());
    grille->setCellText(ligne, chDebut, entree ? TexteHeureHoraire(entree->HeureDebut) : QString());
    grille->setCellText(ligne, chFin, entree ? TexteHeureHoraire(entree->HeureFin) : QString());
    // The column count stands in for avecControle: the grid has three columns without it and five
    // with it.
    if (grille->columnCount() > chControleur)
        grille->setCellText(ligne, chControleur, entree ? entree->Controleur : QString());
}

bool GrilleADate(const TStringGrid *grille)
{
    // Looks at entries, not text: a typed date counts only once ReporteLigneSurHoraire has carried
    // it over.
    for (int r = 0; r < grille->rowCount(); ++r)
        if (const THoraireSanction *h = HoraireDeLigne(grille, r); h && !h->DateSanction.IsZero())
            return true;
    return false;
}

bool ChoisitJour(QWidget *parent, TDateTime &jour)
{
    QDialog d(parent);
    d.setObjectName(QStringLiteral("FrmCalendar"));
    d.setWindowTitle(QStringLiteral("Calendrier"));
    auto *l = new QVBoxLayout(&d);
    auto *cal = new QCalendarWidget(&d);
    cal->setObjectName(QStringLiteral("Calendrier"));
    cal->setSelectedDate(jour.IsZero() ? QDate::currentDate() : jour.ToDate());
    l->addWidget(cal);
    auto *b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(b, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    l->addWidget(b);
    // On cancel, jour keeps the value it came in with.
    if (ShowModal(d) != QDialog::Accepted)
        return false;
    jour = TDateTime::FromDate(cal->selectedDate());
    return true;
}
