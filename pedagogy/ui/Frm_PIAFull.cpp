/*
 * Wires the window that shows a pupil's learning plan to its period view, which does the display,
 * the editing and the preview. Each section adds a button to that view, and the view calls back
 * here when a period is to be printed. The print path turns each pupil into one record, then hands
 * the records to the view's preview. Both ways of opening the window share one command
 * description.
 */
#include "pedagogy/ui/Frm_PIAFull.h"

#include "core/GlobalRecords.h"
#include "pedagogy/ui/CommandesVueEleve.h"
#include "shell/Frm_Main.h"

#include <QCloseEvent>

namespace {

TCommandesVueEleve CommandesPIAFull()
{
    // The condition holds for OLDBULPROF 1, 2 and 3; with 0 or 4 it is false.
    return CommandesVueEleve<TFrmPIAFull>(
        QStringLiteral("btnPIAFull"), QStringLiteral("btnPIAFullProf"), QStringLiteral("Afficher le PIA"),
        QStringLiteral("FrmPIAFull"),
        [](const TFrmMain &) { return GlobalParams.OLDBULPROF >= 1 && GlobalParams.OLDBULPROF <= 3; });
}

} // namespace

// A plain widget: a dialog given its host as parent would stay a window of
// its own once docked.
TFrmPIAFull::TFrmPIAFull(QWidget *parent) : TFenetrePeriodesPIA<QWidget>(parent)
{
    setObjectName(QStringLiteral("FrmPIAFull"));
    setWindowTitle(QStringLiteral("Plan individualisé d'apprentissage"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // The view has to be in place before the section buttons and the print callback are attached
    // through m_vue.
    PoseVue(new TVuePeriodesPIA(this));
    for (int s = 0; s < PIAFull::NbSections; ++s)
        BoutonsSections[s] = m_vue->AjouteSectionPIA(PIAFull::TSection(s));
    m_vue->OnImprime = [this](int periode, const QList<TEleve *> &eleves) { PrintPeriode(periode, eleves); };
    resize(1000, 640);
}

TFrmPIAFull::~TFrmPIAFull() = default;

void TFrmPIAFull::closeEvent(QCloseEvent *event)
{
    // Typing not left yet is saved before the window goes.
    m_vue->VidePanneaux();
    // The caches are emptied after the panels, whose pending text is still to be saved.
    m_vue->VideCaches();
    QWidget::closeEvent(event);
}

void TFrmPIAFull::SaveMemo(TMemoNotSroll *memo)
{
    m_vue->SaveMemo(memo);
}

QList<TNoeudDocument> TFrmPIAFull::DonneesImpression(int periode, const QList<TEleve *> &eleves)
{
    QList<TNoeudDocument> noeuds;
    if (!Eleve() || !Ecole())
        return noeuds;
    for (TEleve *e : eleves)
        noeuds << PIAFull::NoeudPeriode(PIAFull::LitDonneesPeriode(*e, *Ecole(), periode), periode);
    return noeuds;
}

int TFrmPIAFull::PrintPeriode(int periode, const QList<TEleve *> &eleves)
{
    if (!Eleve() || !Ecole())
        return 0;
    return m_vue->ApercuPeriode(periode, QStringLiteral("PIAPeriode"),
                                [&](QList<QImage> &) { return DonneesImpression(periode, eleves); });
}

void RegisterPIAFullCommand()
{
    RegisterCommandesVueEleve(CommandesPIAFull());
}

void btnPIAFullProfClick(TFrmMain &main)
{
    DockeVueEspaceProfesseur(main, CommandesPIAFull());
}
