/*
 * Shows the follow-up of a pupil by periods, with his identity in a side panel, and prints a
 * period for a list of pupils. The constructor puts the view together from two kinds of sections:
 * those known to PIAFull and those read straight from TEleve through a method pointer. The view
 * then drives the window through two callbacks, OnEleve for the side panel and OnImprime for
 * printing. Printing does not reuse what is displayed: DonneesImpression reads the data again for
 * the pupils it is given.
 */
#include "pedagogy/ui/Frm_SuiviEleveQVA1.h"

#include "core/GlobalRecords.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "pedagogy/SuiviEleve.h"
#include "pedagogy/ui/CommandesVueEleve.h"
#include "pedagogy/ui/IdentiteSuivi.h"
#include "pedagogy/ui/PanneauPeriode.h"
#include "shell/Frm_Main.h"

#include <QCloseEvent>

namespace {

// A section of the year's facts: one bullet a line.
TSectionVuePIA SectionFaitsSuivi(const char *bouton, const char *bulle, const char *entete,
                                 const QColor &couleur, QChar initiale,
                                 QStringList (TEleve::*lecture)(int periode))
{
    // The last two members are a pair: the first lambda reads the texts of a period and the second
    // draws them as bullets. The method pointer is captured by value, so it stays valid after this
    // function returns.
    return {QString::fromUtf8(bouton),
            QString::fromUtf8(bulle),
            QString::fromUtf8(entete),
            ImageSectionPIA(couleur, initiale),
            [lecture](TEleve &e, int n) {
                // Calls the TEleve method chosen by the caller, which lets Discipline and Absences
                // share this code. An empty list simply draws no bullet.
                return TListeSection{(e.*lecture)(n), {}};
            },
            [](TPanneauPeriode &colonne, const TListeSection &l, int) {
                for (const QString &t : l.Textes)
                    colonne.AddBullet(t);
            }};
}

} // namespace

TFrmSuiviEleveQVA1::TFrmSuiviEleveQVA1(QWidget *parent) : TFenetrePeriodesPIA<QDialog>(parent)
{
    setObjectName(QStringLiteral("FrmSuiviEleveQVA1"));
    // Docked: a plain child of the host panel, not a window of its own
    // (reparenting to the same panel keeps the dialog flags).
    if (parent)
        setWindowFlags(Qt::Widget);
    setWindowTitle(QStringLiteral("Suivi dans l'année"));
    // A child widget does not paint its own background by default, so the white set in the palette
    // below would not show without this.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    // Comes before the lines that use m_vue. The panel made by this lambda is what the static_cast
    // further down counts on, so the two types must change together.
    PoseVue(new TVuePeriodesPIA(
        this, [](QWidget *vue) { return new TPanneauIdentiteSuivi(vue); }, TPanneauIdentiteSuivi::Largeur));
    BoutonsSections[Action] = m_vue->AjouteSectionPIA(PIAFull::Actions);
    BoutonsSections[Engagements] = m_vue->AjouteSectionPIA(PIAFull::Engagements);
    BoutonsSections[Discipline] = m_vue->AjouteSection(
        SectionFaitsSuivi("btnDiscipline", "Dossier Disciplinaire", "Discipline", QColor(170, 60, 90),
                          QLatin1Char('D'), &TEleve::GetDisciplinePeriode));
    BoutonsSections[Absence] =
        m_vue->AjouteSection(SectionFaitsSuivi("btnAbsence", "Absences", "Absences", QColor(70, 110, 190),
                                               QLatin1Char('H'), &TEleve::GetAbsencesPeriode));
    // The full view's other sections never show here.
    for (PIAFull::TSection s : {PIAFull::Observations, PIAFull::Competences, PIAFull::Indicateurs,
                                PIAFull::Projets, PIAFull::Difficultes})
        BoutonsCaches << m_vue->AjouteBoutonCache(s);
    // Set once the sections are in place. Both lambdas hold this, so the view must not call them
    // after the window is gone.
    m_vue->OnEleve = [this](TEleve *eleve) { ShowPupilInfo(eleve); };
    m_vue->OnImprime = [this](int periode, const QList<TEleve *> &eleves) { PrintPeriode(periode, eleves); };
    PanRight = static_cast<TPanneauIdentiteSuivi *>(m_vue->PanDroit);
    PanRight->ShowPupilInfo(nullptr);
    resize(1100, 640);
}

TFrmSuiviEleveQVA1::~TFrmSuiviEleveQVA1() = default;

void TFrmSuiviEleveQVA1::closeEvent(QCloseEvent *event)
{
    m_vue->VideCaches();
    QDialog::closeEvent(event);
}

// The call comes from the view, so a reading error is shown here instead of travelling back
// through the caller.
void TFrmSuiviEleveQVA1::ShowPupilInfo(TEleve *eleve)
{
    try {
        PanRight->ShowPupilInfo(eleve);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Gives one node for each pupil, in the order of the list. Pages and pupils are paired by index,
// so LitDonneesSuivi has to return one entry for each pupil in that same order.
QList<TNoeudDocument> TFrmSuiviEleveQVA1::DonneesImpression(int periode, const QList<TEleve *> &eleves,
                                                            QList<QImage> *photos)
{
    QList<TNoeudDocument> noeuds;
    if (!Eleve())
        return noeuds;
    const QList<SuiviEleve::TDonneesSuivi> pages = SuiviEleve::LitDonneesSuivi(eleves, periode);
    for (qsizetype i = 0; i < eleves.size(); ++i) {
        TEleve *e = eleves.at(i);
        noeuds << SuiviEleve::NoeudSuivi(pages.at(i), periode);
        if (photos) {
            QImage photo;
            // A missing photo is added as a null image so that photos and pages stay aligned: for
            // three pupils, the second without a photo, the list still has three entries.
            if (!e->GetPhoto(photo))
                photo = QImage();
            *photos << photo;
        }
    }
    return noeuds;
}

// Returns 0 when no pupil is shown. The callback gives the nodes and fills the photos in one pass,
// so both come from the same list of pupils.
int TFrmSuiviEleveQVA1::PrintPeriode(int periode, const QList<TEleve *> &eleves)
{
    if (!Eleve())
        return 0;
    return m_vue->ApercuPeriode(periode, QStringLiteral("PIAPeriodeSuivi"), [&](QList<QImage> &photos) {
        return DonneesImpression(periode, eleves, &photos);
    });
}

// The last argument is a lambda, so OLDBULPROF is read when the condition is called and not once
// at registration.
void RegisterSuiviEleveQVA1Commands()
{
    RegisterCommandesVueEleve(CommandesVueEleve<TFrmSuiviEleveQVA1>(
        QStringLiteral("PNGButton28"), QStringLiteral("btnProfesseurSuiviEleveQVA1"),
        QStringLiteral("Suivi dans l'année"), QStringLiteral("FrmSuiviEleveQVA1"),
        [](const TFrmMain &) { return GlobalParams.OLDBULPROF == 1; }));
}
