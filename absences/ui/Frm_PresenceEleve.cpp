/*
 * Fills the day's attendance wall and turns clicks on it into presence records. InitPresence fixes
 * the year, the teacher and the code written with a record, then FormShow takes the current period
 * and paints the marks; the window needs them in that order. m_periode is the state shared by the
 * arrows, the marks and the clicks, and RafraichitMarques brings it back into range before
 * painting. ClicCadre hands the click to ClicPresence and repaints one photo or the whole wall
 * depending on the outcome. The functions at the end dock the window for the office or for a
 * teacher.
 */
#include "absences/ui/Frm_PresenceEleve.h"

#include "absences/Class_Absences.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "model/school/Class_PeriodeCours.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/CadrePhoto.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

// The date labels, the clock and its picture, and the scroll area are members of TMurPhotos; this
// constructor only places them, with its own period label, arrows and recorder name in a right
// column of fixed width. The photos take the rest of the window.
TFrmPresence::TFrmPresence(QWidget *parent)
    : TMurPhotos(parent), lblPeriode(LibelleMurPhotos("lblPeriode", this, 14)),
      btnMoins(new QPushButton(QStringLiteral("<"), this)), btnPlus(new QPushButton(QStringLiteral(">"), this)),
      lblEnregistreur(LibelleMurPhotos("lblEnregistreur", this, 9, false))
{
    setObjectName(QStringLiteral("FrmPresence"));
    btnMoins->setObjectName(QStringLiteral("btnMoins"));
    btnMoins->setToolTip(QStringLiteral("Fait précédent"));
    btnPlus->setObjectName(QStringLiteral("btnPlus"));
    btnPlus->setToolTip(QStringLiteral("Fait suivant"));
    lblEnregistreur->setWordWrap(true);

    auto *droite = new QWidget(this);
    droite->setObjectName(QStringLiteral("pnlDroit"));
    droite->setFixedWidth(190);
    auto *colonne = new QVBoxLayout(droite);
    colonne->addWidget(lblJourSem);
    colonne->addWidget(lblJour);
    colonne->addWidget(lblMois);
    colonne->addWidget(lblAnnee);
    colonne->addSpacing(12);
    colonne->addWidget(lblPeriode);
    auto *ligne = new QHBoxLayout;
    ligne->addWidget(btnMoins);
    ligne->addWidget(btnPlus);
    colonne->addLayout(ligne);
    colonne->addSpacing(12);
    colonne->addWidget(Image3);
    colonne->addWidget(lblHeure);
    colonne->addSpacing(12);
    auto *aide = new QHBoxLayout;
    auto *gauche = new QLabel(QStringLiteral("Présence"), droite);
    gauche->setObjectName(QStringLiteral("lblAideGauche"));
    auto *droit = new QLabel(QStringLiteral("Absence / Retard"), droite);
    droit->setObjectName(QStringLiteral("lblAideDroit"));
    for (QLabel *l : {gauche, droit}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        aide->addWidget(l);
    }
    colonne->addLayout(aide);
    colonne->addStretch(1);
    colonne->addWidget(lblEnregistreur);

    auto *principal = new QHBoxLayout(this);
    principal->addWidget(ScrollBox1, 1);
    principal->addWidget(droite);

    connect(btnMoins, &QPushButton::clicked, this, &TFrmPresence::btnMoinsClick);
    connect(btnPlus, &QPushButton::clicked, this, &TFrmPresence::btnPlusClick);
}

TFrmPresence::~TFrmPresence() = default;

// A positive identifier found in the year replaces both strings: the teacher's full name is
// displayed and his login code is recorded. With 0, no year or an unknown identifier, the received
// text serves for both. The identifier is kept even when nothing is found, so that AnneeChangee
// can look it up again.
void TFrmPresence::InitPresence(int professeurId, const QString &enregistreur, TEcole *ecole)
{
    m_ecole = ecole;
    m_professeurId = professeurId;
    m_professeur = nullptr;
    // AnneeChangee passes one of these two members by reference as `enregistreur`, so neither may
    // be cleared before both are assigned.
    m_enregistreur = enregistreur;
    m_codeEnregistreur = enregistreur;
    if (professeurId > 0 && ecole)
        m_professeur = ecole->GetProfesseurs()->FindById(professeurId);
    if (m_professeur) {
        m_enregistreur = m_professeur->GetFullName();
        m_codeEnregistreur = m_professeur->CODE_LOGIN;
    }
    lblEnregistreur->setText(m_enregistreur);
}

// The clock is updated by hand once, without waiting for the timer's first tick. The period must
// be set before the marks and the photos, since PrepareCadre reads m_periode.
void TFrmPresence::FormShow()
{
    OublieSelection();
    Timer1Timer();
    Timer1->start();
    m_periode = PeriodeCourante();
    RafraichitMarques();
    AfficheDate();
    if (!ElevesAffiches().isEmpty())
        ConstruitPhotos();
}

// There is no lower limit here: from period 1 the value drops to 0 and RafraichitMarques brings it
// back to 1.
void TFrmPresence::btnMoinsClick()
{
    --m_periode;
    RafraichitMarques();
}

void TFrmPresence::btnPlusClick()
{
    // A period still to come can't be reached: with period 4 current and shown, 5 <= 4 fails and
    // the display stays on 4. The marks are read again in either case.
    if (m_periode + 1 <= PeriodeCourante())
        ++m_periode;
    RafraichitMarques();
}

void TFrmPresence::RetourPeriodeCourante()
{
    m_periode = PeriodeCourante();
    RafraichitMarques();
}

void TFrmPresence::RafraichitMarques()
{
    // The inner max keeps the upper bound at 1 or more, because std::clamp is undefined when its
    // bounds are reversed. A TOTPERIODE of 0 thus shows period 1.
    m_periode = std::clamp(m_periode, 1, std::max(1, GlobalParams.TOTPERIODE));
    lblPeriode->setText(LibellePeriodePresence(m_periode));
    lblPeriode->setStyleSheet(m_periode == PeriodeCourante() ? QStringLiteral("color: green;")
                                                             : QStringLiteral("color: navy;"));
    // The day is read once, so that the whole wall is painted for the same date even around
    // midnight.
    const TDateTime aujourdhui = Clock::Today();
    for (TCadrePhoto *cadre : Cadres())
        AppliqueStatut(cadre, StatutPresenceRelu(*static_cast<TEleve *>(cadre->Data), aujourdhui, m_periode));
}

void TFrmPresence::AppliqueStatut(TCadrePhoto *cadre, const TStatutPresence &statut)
{
    cadre->SetStatus(statut.Texte);
    cadre->SetStatusColor(statut.Couleur);
    cadre->SetStatusVisible(statut.Visible);
}

// Gives a single frame the status RafraichitMarques would give it, for the day and the period
// shown.
void TFrmPresence::PrepareCadre(TCadrePhoto *cadre, TEleve *eleve)
{
    AppliqueStatut(cadre, StatutPresenceRelu(*eleve, Clock::Today(), m_periode));
}

void TFrmPresence::ClicCadre(TCadrePhoto *cadre, Qt::MouseButton bouton)
{
    if (!cadre || (bouton != Qt::LeftButton && bouton != Qt::RightButton))
        return;
    TClicPresence clic;
    clic.Ecole = m_ecole;
    clic.Eleve = static_cast<TEleve *>(cadre->Data);
    clic.Jour = Clock::Today();
    clic.Periode = m_periode;
    clic.Professeur = m_professeur;
    clic.CodeEnregistreur = m_codeEnregistreur;
    // A hidden status counts as none, whatever text the frame still holds.
    clic.StatutAffiche = cadre->StatusVisible() ? cadre->Status() : QString();
    const TResultatPresence r =
        ClicPresence(clic, bouton == Qt::LeftButton ? TBoutonPresence::Gauche : TBoutonPresence::Droit);
    // Relu repaints the whole wall from the records. The next three outcomes touch just the
    // clicked frame, with the status ClicPresence returned, and Refuse leaves it as it was.
    switch (r.Issue) {
    case TIssuePresence::Relu:
        RafraichitMarques();
        break;
    case TIssuePresence::Enregistre:
    case TIssuePresence::Erreur:
    case TIssuePresence::Inchange:
        AppliqueStatut(cadre, r.Statut);
        break;
    case TIssuePresence::Refuse:
        break;
    }
}

// Looks the same teacher up in the new year. With a teacher m_enregistreur holds his full name, so
// the code is passed instead; if he is missing from the new year, that code is then both shown and
// recorded.
void TFrmPresence::AnneeChangee()
{
    TFrmMain *main = TFrmMain::Instance();
    InitPresence(m_professeurId, m_professeur ? m_codeEnregistreur : m_enregistreur,
                 main ? main->Ecole() : nullptr);
}

// ---------------------------------------------------------------- commands

TDockageEspaceProfesseur &DockageEspaceProfesseur()
{
    // Built at the first call and returned by reference, so that the program can assign the
    // function later; until then it tests false and the teacher's command uses the plain dock.
    static TDockageEspaceProfesseur dockage;
    return dockage;
}

namespace {

constexpr int kTagPresenceBureau = 0;
constexpr int kTagPresenceProfesseur = 1;

TFrmPresence *NouvellePresence(QWidget *parent)
{
    return new TFrmPresence(parent);
}

void PreparePresence(TFrmPresence &form, TFrmMain &main, int professeurId)
{
    form.InitPresence(professeurId, main.CodeUtilisateur(), main.Ecole());
    form.FormShow();
    form.show();
}

// ReplaySelection comes last, once the window has its year and its period.
void DockePresence(TFrmMain &main, int tag, int professeurId)
{
    if (!main.DockModuleForm(NouvellePresence, tag))
        return;
    auto *form = qobject_cast<TFrmPresence *>(main.DockedForm());
    if (!form)
        return;
    PreparePresence(*form, main, professeurId);
    main.ReplaySelection();
}

// Tries the grade-entry workspace first and falls back on the plain dock when that workspace is
// excluded, no function was set or the function answers false.
void DockePresenceProfesseur(TFrmMain &main)
{
    const int professeurId = main.ProfesseurId();
    // The competence workspace (4) has no panel for it: alone in the dock.
    if (GlobalParams.OLDBULPROF != 4 && DockageEspaceProfesseur()) {
        TFrmMain *fenetre = &main;
        const bool docke = DockageEspaceProfesseur()(
            main, NouvellePresence, QStringLiteral("FrmPresence"), [fenetre, professeurId](QWidget *w) {
                if (auto *form = qobject_cast<TFrmPresence *>(w))
                    PreparePresence(*form, *fenetre, professeurId);
            });
        if (docke)
            return;
    }
    DockePresence(main, kTagPresenceProfesseur, professeurId);
}

} // namespace

// The office command passes identifier 0, which makes InitPresence skip the teacher lookup and
// keep the user's code. The teacher's command reads the identifier at the moment of the click.
void InstallPresence()
{
    TModuleCommand bureau;
    bureau.Module = int(ModulesDroits.indexOf(QStringLiteral("Absences")));
    bureau.ObjectName = QStringLiteral("btnPriseDePresence");
    bureau.Caption = QStringLiteral("Prise de présence");
    bureau.Action = [](TFrmMain &main) { DockePresence(main, kTagPresenceBureau, 0); };
    RegisterModuleCommand(std::move(bureau));

    TModuleCommand professeur;
    professeur.Module = kModuleProfesseur;
    professeur.ObjectName = QStringLiteral("btnPriseDePresenceProf");
    professeur.Caption = QStringLiteral("Prise de présence");
    professeur.Action = [](TFrmMain &main) { DockePresenceProfesseur(main); };
    RegisterModuleCommand(std::move(professeur));
}
