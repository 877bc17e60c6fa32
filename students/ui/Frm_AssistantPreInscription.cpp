/*
 * Runs one wizard for eight operations on enrolments, from adding a pupil to closing the year. The
 * radio button on the home page sets the operation, the route of pages and the school year worked
 * on; leaving that page prepares the studies page for them. The data pages share the state m_etat
 * and exchange their content with one record, m_donnees, which is erased, loaded and stored for
 * all of them together. Finishing dispatches on the operation, and the wizard closes only if that
 * step reports it is done. Initialise must run before ShowModal, and Resultat then tells the
 * caller whether to reload.
 */
#include "students/ui/Frm_AssistantPreInscription.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/TextRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"
#include "students/Inscription.h"
#include "students/LecteurEid.h"
#include "students/ui/PagePreInscription.h"
#include "students/ui/PreInscription_Pages.h"
#include "students/ui/Wiz_InscriptionPassage.h"

#include <QCloseEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QVBoxLayout>

namespace {

// One printing function for the whole program, empty until SetImpression is called; Imprime then
// shows a notice instead of printing.
TFrmAssistantPreInscription::TImpression &ImpressionInstallee()
{
    static TFrmAssistantPreInscription::TImpression impression;
    return impression;
}

// The data pages of an enrolment, in the order of the ordinary route.
const QStringList &PagesInscription()
{
    // These names serve as wizard page names, route entries and keys of the page factory, and
    // several are spelled again below. A rename must be made in all those places. wmTransport is
    // absent because only the specialised route uses it.
    static const QStringList pages{
        QStringLiteral("wpInformationEleve"),   QStringLiteral("wpInformationResponsable1"),
        QStringLiteral("wpInformationResponsable2"), QStringLiteral("wpInformationEtudes"),
        QStringLiteral("wmInfoSortie"),         QStringLiteral("wmInfoSante1"),
        QStringLiteral("wmInfoSante2"),         QStringLiteral("wmDroitImage"),
        QStringLiteral("wmInfoSupplementaire"), QStringLiteral("wpAncienneEcole"),
        QStringLiteral("wpCarteEtudiant"),      QStringLiteral("wmCantineScolaire"),
        QStringLiteral("wpDocuments"),          QStringLiteral("wmDocumentsOfficiels")};
    return pages;
}

// The school whose specialised-fundamental layout the wizard shows: an
// installation's own setting, none by default.
bool PreInscriptionSpecialise()
{
    const QString fase =
        QSettings().value(QStringLiteral("Deploiement/FaseSpecialiseFondamental")).toString().trimmed();
    // The empty setting is ruled out first: otherwise an installation with neither the setting nor
    // a FASE number would compare equal and get the specialised layout.
    return !fase.isEmpty() && fase == GlobalParams.FASE.trimmed();
}

// Label of the school year that starts in the given year: 2024 gives "2024-2025".
QString AnneesPreInscription(int annee)
{
    return QString::number(annee) + QLatin1Char('-') + QString::number(annee + 1);
}

} // namespace

void TFrmAssistantPreInscription::SetImpression(TImpression impression)
{
    ImpressionInstallee() = std::move(impression);
}

TFrmAssistantPreInscription::TFrmAssistantPreInscription(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAssistantPreInscription"));
    setWindowTitle(QStringLiteral("Assistant de préinscription"));
    resize(900, 680);
    // The card reader and the layout are set before the pages are created with m_etat, so a page
    // can already read them while it is built.
    m_etat.Lecteur = LecteurEidCommLibrary();
    m_etat.Specialise = PreInscriptionSpecialise();
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    wmWizard1 = new TWizardPages(this);
    wmWizard1->setObjectName(QStringLiteral("wmWizard1"));
    wmWizard1->btnPrecedent->setText(QStringLiteral("< Précédent"));
    wmWizard1->FinishAlwaysVisible = true;
    racine->addWidget(wmWizard1);

    wpAccueil = wmWizard1->AddPage(QStringLiteral("wpAccueil"), QStringLiteral("Assistant de préinscription"),
                                   QStringLiteral("Ce module vous permet de préinscrire les nouveaux élèves dans "
                                                  "QUIO."));
    {
        auto *colonne = new QVBoxLayout(wpAccueil);
        colonne->setContentsMargins(24, 16, 24, 16);
        auto radio = [this, colonne](const char *nom, const QString &texte) {
            auto *b = new QRadioButton(texte, wpAccueil);
            b->setObjectName(QString::fromLatin1(nom));
            colonne->addWidget(b);
            return b;
        };
        rbAjouter = radio("rbAjouter", QStringLiteral("Inscrire un nouvel élève dans l'école pour l'année "));
        rbAjoutEncours =
            radio("rbAjoutEncours", QStringLiteral("Inscrire un nouvel élève dans l'école pour l'année  en cours"));
        rbModifier = radio("rbModifier", QStringLiteral("Modifier les données d'inscription de l'élève"));
        rbSupprimer = radio("rbSupprimer", QStringLiteral("Supprimer l'inscription de l'élève"));
        rbChangeClasse = radio("rbChangeClasse", QStringLiteral("Changer un élève de classe (et indiquer le "
                                                                "changement dans l'historique)"));
        rbClotureAnnee = radio("rbClotureAnnee", QStringLiteral("Clôturer l'année scolaire en cours"));
        rbPassageDeClasse = radio("rbPassageDeClasse", QStringLiteral("Passage de classe"));
        rbImprimer = radio("rbImprimer", QStringLiteral("Imprimer des documents relatifs à l'inscription de"));
        colonne->addStretch(1);
        // The handlers hang on clicked, which setChecked does not emit. ChoisitOperation can
        // therefore check the button itself without starting the handler again.
        connect(rbAjouter, &QRadioButton::clicked, this, &TFrmAssistantPreInscription::rbAjouterClick);
        connect(rbAjoutEncours, &QRadioButton::clicked, this, &TFrmAssistantPreInscription::rbAjoutEncoursClick);
        connect(rbModifier, &QRadioButton::clicked, this, &TFrmAssistantPreInscription::rbModifierClick);
        connect(rbSupprimer, &QRadioButton::clicked, this, &TFrmAssistantPreInscription::rbSupprimerClick);
        connect(rbChangeClasse, &QRadioButton::clicked, this, &TFrmAssistantPreInscription::rbChangeClasseClick);
        connect(rbClotureAnnee, &QRadioButton::clicked, this, &TFrmAssistantPreInscription::rbClotureAnneeClick);
        connect(rbPassageDeClasse, &QRadioButton::clicked, this,
                &TFrmAssistantPreInscription::rbPassageDeClasseClick);
        connect(rbImprimer, &QRadioButton::clicked, this, &TFrmAssistantPreInscription::rbImprimerClick);
    }
    // There is nothing to go on to until an operation is chosen; ChoisitOperation turns the button
    // on.
    wpAccueil->NextEnabled = false;
    // Going forward needs an operation, and it is the moment to prepare the pages that depend on
    // it. Going back is not held up.
    wpAccueil->OnCanHide = [this](bool enAvant) {
        if (enAvant && m_etat.Operation == TOperationPreInscription::Aucune)
            return false;
        if (enAvant)
            QuitteAccueil();
        return true;
    };

    // Titles are left empty here; the studies page receives its own in QuitteAccueil.
    for (const QString &nom : PagesInscription())
        AjoutePageDonnees(nom, QString(), QString());
    AjoutePageDonnees(QStringLiteral("wmTransport"), QString(), QString());

    wmClotureAnnee = wmWizard1->AddPage(QStringLiteral("wmClotureAnnee"), QStringLiteral("Clôture de l'année "
                                                                                         "scolaire"),
                                        QString());
    // This page and the class passage page below are not put in m_pages, so erasing, loading and
    // storing the record pass them by.
    pageCloture = new TPageCloture(wmClotureAnnee);
    (new QVBoxLayout(wmClotureAnnee))->addWidget(pageCloture);
    wmPassageDeClasse = wmWizard1->AddPage(QStringLiteral("wmPassageDeClasse"), QStringLiteral("Passage de classe"),
                                           QString());
    pagePassage = new TPagePassage(wmPassageDeClasse);
    (new QVBoxLayout(wmPassageDeClasse))->addWidget(pagePassage);

    wmEndPage = wmWizard1->AddPage(QStringLiteral("wmEndPage"), QStringLiteral("Fin de l'assitant de préinscription"),
                                   QString());
    lblFin = new QLabel(QStringLiteral("Appuyer sur \"Terminer\" pour valider l'inscription ou sur \"Annuler\" pour "
                                       "abandonner l'opération."),
                        wmEndPage);
    lblFin->setWordWrap(true);
    (new QVBoxLayout(wmEndPage))->addWidget(lblFin, 0, Qt::AlignTop);

    // The ordinary route is the home page, the 14 data pages and the end page, 16 names. The
    // specialised one puts the transport page in place of the exit page and drops the student
    // card, which leaves 15.
    QStringList route1{QStringLiteral("wpAccueil")};
    route1 << PagesInscription() << QStringLiteral("wmEndPage");
    QStringList specialise = route1;
    // The name must be in the list: indexOf would otherwise give -1, which is no valid position
    // for replace.
    specialise.replace(specialise.indexOf(QStringLiteral("wmInfoSortie")), QStringLiteral("wmTransport"));
    specialise.removeAll(QStringLiteral("wpCarteEtudiant"));
    m_routes.insert(QStringLiteral("Route1"), route1);
    m_routes.insert(QStringLiteral("Route2"), {QStringLiteral("wpAccueil"), QStringLiteral("wpInformationEtudes"),
                                               QStringLiteral("wmEndPage")});
    // Routes 3, 4 and 5 stop on a working page rather than on wmEndPage, so "Terminer" has to
    // appear on that page; Route sees to it.
    m_routes.insert(QStringLiteral("Route3"), {QStringLiteral("wpAccueil"), QStringLiteral("wmClotureAnnee")});
    m_routes.insert(QStringLiteral("Route4"), {QStringLiteral("wpAccueil"), QStringLiteral("wmPassageDeClasse")});
    m_routes.insert(QStringLiteral("Route5"), {QStringLiteral("wpAccueil"), QStringLiteral("wpDocuments"),
                                               QStringLiteral("wmDocumentsOfficiels")});
    m_routes.insert(QStringLiteral("RouteSpecialiseFondamental"), specialise);
    // The routes are kept in m_routes as well as in the wizard, because Route needs their page
    // lists to find the last page.
    for (auto it = m_routes.cbegin(); it != m_routes.cend(); ++it)
        wmWizard1->AddRoute(it.key(), it.value());
    wmWizard1->OnFinish = [this] { wmWizard1Finish(); };
    wmWizard1->OnCancel = [this] { wmWizard1Cancel(); };
    m_etat.Page = [this](const QString &nom) { return Page(nom); };
    // The name as typed now: the pages asking it are left before the record follows.
    m_etat.NomEleve = [this] {
        // A throwaway record receives the identity page, so asking for the name does not touch
        // m_donnees. Without that page the name comes back empty.
        TDonneesInscription d;
        if (TPagePreInscription *identite = Page(QStringLiteral("wpInformationEleve")))
            identite->Stocke(d);
        return d.Eleve.Nom;
    };
    if (TWizardPage *carte = wmWizard1->Page(QStringLiteral("wpCarteEtudiant")))
        carte->OnShow = [this](bool) {
            // With no name typed yet there is no card to draw, and the preview is left as it is.
            if (m_etat.NomEleve().trimmed().isEmpty())
                return;
            // Stored first, so that the preview shows what the pages hold now rather than the
            // record as last loaded.
            StockePages();
            if (auto *page = dynamic_cast<TPagePreInscriptionCarte *>(Page(QStringLiteral("wpCarteEtudiant"))))
                page->MontreApercu(m_donnees);
        };
    // Lets the identity page allow or block going on. The buttons are refreshed at once, since the
    // page is already displayed when its entries change.
    m_etat.ActiveSuivantIdentite = [this](bool actif) {
        if (TWizardPage *page = wmWizard1->Page(QStringLiteral("wpInformationEleve"))) {
            page->NextEnabled = actif;
            wmWizard1->UpdateButtons();
        }
    };
}

// The wizard is deleted here because members are destroyed before QWidget deletes its children:
// left to Qt, the pages would go after the school years they refer to.
TFrmAssistantPreInscription::~TFrmAssistantPreInscription()
{
    // The pages point into the years.
    delete wmWizard1;
    wmWizard1 = nullptr;
}

// Wraps a data page in a wizard page and ties the two together: showing calls Montre, leaving asks
// PeutQuitter. If the factory knows no page of that name, the wizard page stays empty and is not
// in m_pages.
void TFrmAssistantPreInscription::AjoutePageDonnees(const QString &nom, const QString &titre,
                                                   const QString &sousTitre)
{
    TWizardPage *page = wmWizard1->AddPage(nom, titre, sousTitre);
    TPagePreInscription *donnees = CreePagePreInscription(nom, m_etat, page);
    auto *colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(8, 8, 8, 8);
    if (donnees) {
        colonne->addWidget(donnees);
        m_pages.insert(nom, donnees);
        page->OnShow = [donnees](bool enAvant) { donnees->Montre(enAvant); };
        // The page may refuse in either direction, and a refused page leaves the record as it was.
        page->OnCanHide = [this, donnees](bool enAvant) {
            if (!donnees->PeutQuitter(enAvant))
                return false;
            // The record follows the pages, as the card and the save read it.
            StockePages();
            return true;
        };
    }
}

// Loads the years and finds the pupil, then sets the home page choices from what may be done with
// that pupil. It runs before the wizard is shown and again when a modification is chosen, so it
// must bear being repeated.
void TFrmAssistantPreInscription::Initialise(int eleveId, int anneeAffichee)
{
    m_eleveId = eleveId;
    m_anneeAffichee = anneeAffichee;
    const int annee = GlobalParams.ANNEE;
    // Each year is built once and then kept: replacing it on a repeated call would leave pointers
    // to its pupils dangling. With ANNEE 2024 the two schools are those of 2024 and 2025.
    if (!m_courante)
        m_courante = std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), false, TDateTime(), std::nullopt,
                                              false);
    if (!m_suivante)
        m_suivante = std::make_unique<TEcole>(QStringLiteral("0"), annee + 1, QString(), false, TDateTime(),
                                              std::nullopt, false);
    m_etat.EcoleCourante = m_courante.get();
    m_etat.EcoleSuivante = m_suivante.get();
    RetrouveEleve();

    // All four start disabled and are enabled again by the tests below, so a repeated call keeps
    // no permission from an earlier pupil.
    for (QRadioButton *b : {rbModifier, rbSupprimer, rbChangeClasse, rbImprimer})
        b->setEnabled(false);
    if (TEleve *eleve = m_etat.Eleve) {
        const QString nom = eleve->GetNomPrenom();
        // A pupil who already has a matricule can be changed only under FULLINSCRI or if
        // IsSansMatricule holds. When none of these applies, printing is the one choice left among
        // the four.
        if (GlobalParams.FULLINSCRI || eleve->GetMatricule().isEmpty())
            for (QRadioButton *b : {rbModifier, rbSupprimer, rbChangeClasse})
                b->setEnabled(true);
        if (eleve->IsSansMatricule()) {
            rbImprimer->setEnabled(true);
            rbModifier->setEnabled(true);
            rbModifier->setText(QStringLiteral("Modifier les données d'inscription de l'élève ") + nom);
            rbSupprimer->setText(QStringLiteral("Supprimer l'inscription de l'élève ") + nom);
        }
        rbImprimer->setEnabled(true);
        rbImprimer->setText(QStringLiteral("Imprimer des documents relatifs à l'inscription de ") + nom);
    }
    for (QRadioButton *b : {rbChangeClasse, rbClotureAnnee, rbPassageDeClasse})
        b->setVisible(GlobalParams.FULLINSCRI);
    // Closing opens on 16 July of the year's end: with ANNEE 2024, from 16 July 2025. The server's
    // date is used, so the workstation's clock has no say.
    rbClotureAnnee->setEnabled(DataModule1->GetServerDate() >= TDateTime::EncodeDate(annee + 1, 7, 16));
    m_resultat = false;
}

// Looks for the pupil in the loaded year that matches the displayed one. The two years differ, so
// at most one search runs; if the displayed year is neither, the pupil stays null.
void TFrmAssistantPreInscription::RetrouveEleve()
{
    m_etat.Eleve = nullptr;
    if (m_courante && m_courante->AnneeScolaire == m_anneeAffichee)
        m_etat.Eleve = m_courante->GetEleveById(m_eleveId);
    if (m_suivante && m_suivante->AnneeScolaire == m_anneeAffichee)
        m_etat.Eleve = m_suivante->GetEleveById(m_eleveId);
}

// Resets the pages before opening. The leading :: picks the free function; without it the name
// would resolve to this method.
int TFrmAssistantPreInscription::ShowModal()
{
    FormShow();
    return ::ShowModal(*this);
}

void TFrmAssistantPreInscription::FormShow()
{
    const int annee = GlobalParams.ANNEE;
    // This choice enrols for the following year: with ANNEE 2024 the button reads "2025-2026".
    rbAjouter->setText(QStringLiteral("Inscrire un nouvel élève dans l'école pour l'année ") +
                       AnneesPreInscription(annee + 1));
    EffacePages();
    // A default route so the wizard can show its home page; choosing an operation replaces it
    // where another one is needed.
    Route(m_etat.Specialise ? QStringLiteral("RouteSpecialiseFondamental") : QStringLiteral("Route1"));
    wpAccueil->NextEnabled = false;
    wmWizard1->ShowPage(wpAccueil->Name);
}

// Pages are shared between routes, so the finish button is cleared everywhere before it is given
// to the last page. wmDocumentsOfficiels, for instance, ends Route5 but is an intermediate page of
// Route1. The home page is left out because ChoisitOperation decides its button. An unknown name
// gives an empty list and no finish page.
void TFrmAssistantPreInscription::Route(const QString &route)
{
    m_route = route;
    // "Terminer" on the last page of the route only.
    for (auto it = m_routes.cbegin(); it != m_routes.cend(); ++it)
        for (const QString &nom : it.value())
            if (TWizardPage *page = wmWizard1->Page(nom); page && page != wpAccueil)
                page->FinishVisible = false;
    if (const QStringList pages = m_routes.value(route); pages.size() > 1)
        wmWizard1->Page(pages.last())->FinishVisible = true;
    wmWizard1->SetRoute(route);
}

// The year worked on for an existing pupil is the one the pupil was loaded from, which may be the
// current or the next.
TEcole *TFrmAssistantPreInscription::EcoleDeLEleve() const
{
    if (!m_etat.Eleve)
        return nullptr;
    return m_etat.Eleve->Ecole;
}

QString TFrmAssistantPreInscription::NomAffiche() const
{
    return m_etat.Eleve ? m_etat.Eleve->GetNomPrenom() : QString();
}

// Also resets the record, so whatever an operation presets, such as the enrolment date, must be
// written after this call. Forgetting the reused pupil keeps a choice made for one enrolment from
// reaching the next.
void TFrmAssistantPreInscription::EffacePages()
{
    m_donnees = TDonneesInscription();
    m_etat.EleveReutiliseId = 0;
    m_etat.MatriculeReutilise.clear();
    for (TPagePreInscription *p : std::as_const(m_pages))
        p->Efface();
}

void TFrmAssistantPreInscription::ChargePages()
{
    for (TPagePreInscription *p : std::as_const(m_pages))
        p->Charge(m_donnees);
}

// Collects from every data page, including those outside the current route, so erased or loaded
// values there count too.
void TFrmAssistantPreInscription::StockePages()
{
    for (TPagePreInscription *p : std::as_const(m_pages))
        p->Stocke(m_donnees);
}

// Deletion needs no page of its own: "Terminer" appears on the home page and going on is blocked.
// The other operations get the reverse. It enables "next" without checking for a pupil, so
// handlers needing one call AvecEleve afterwards.
void TFrmAssistantPreInscription::ChoisitOperation(TOperationPreInscription operation, QRadioButton *bouton)
{
    bouton->setChecked(true);
    m_etat.Operation = operation;
    wpAccueil->FinishVisible = operation == TOperationPreInscription::Suppression;
    wpAccueil->NextEnabled = operation != TOperationPreInscription::Suppression;
    wmWizard1->UpdateButtons();
}

// Works on the following year. The selected pupil is dropped so that the pages start from nothing.
void TFrmAssistantPreInscription::rbAjouterClick()
{
    ChoisitOperation(TOperationPreInscription::Ajout, rbAjouter);
    Route(m_etat.Specialise ? QStringLiteral("RouteSpecialiseFondamental") : QStringLiteral("Route1"));
    m_etat.EcoleTravail = m_suivante.get();
    m_etat.Eleve = nullptr;
    EffacePages();
    // Written after EffacePages, which would wipe it: the enrolment starts on the first day of the
    // new school year.
    m_donnees.Etudes.Inscription = m_suivante->GetDateDebutAnnee();
}

void TFrmAssistantPreInscription::rbAjoutEncoursClick()
{
    ChoisitOperation(TOperationPreInscription::AjoutEnCours, rbAjoutEncours);
    Route(m_etat.Specialise ? QStringLiteral("RouteSpecialiseFondamental") : QStringLiteral("Route1"));
    m_etat.EcoleTravail = m_courante.get();
    m_etat.Eleve = nullptr;
    EffacePages();
    // In the year already running, the enrolment starts today; the time of day is removed.
    m_donnees.Etudes.Inscription = DateOnly(Clock::Now());
}

void TFrmAssistantPreInscription::rbModifierClick()
{
    ChoisitOperation(TOperationPreInscription::Modification, rbModifier);
    Route(m_etat.Specialise ? QStringLiteral("RouteSpecialiseFondamental") : QStringLiteral("Route1"));
    // An addition chosen before has dropped the selected pupil, so the pupil is looked up again
    // and the buttons are set afresh.
    Initialise(m_eleveId, m_anneeAffichee);
    if (!AvecEleve())
        return;
    // Erased first so that nothing typed earlier survives; then the stored enrolment fills the
    // record, and the record fills the pages.
    EffacePages();
    ChargeInscription(*m_etat.EcoleTravail, *m_etat.Eleve, m_donnees);
    ChargePages();
}

// Guard for operations on an existing pupil. It points the work at that pupil's year, or turns
// "next" off when there is none. It must follow ChoisitOperation, which would turn the button on
// again.
bool TFrmAssistantPreInscription::AvecEleve()
{
    if (!m_etat.Eleve) {
        wpAccueil->NextEnabled = false;
        wmWizard1->UpdateButtons();
        return false;
    }
    m_etat.EcoleTravail = EcoleDeLEleve();
    return true;
}

void TFrmAssistantPreInscription::rbSupprimerClick()
{
    // A new enrolment chosen before dropped the selected pupil.
    RetrouveEleve();
    // No route is set, since deletion is finished from the home page.
    ChoisitOperation(TOperationPreInscription::Suppression, rbSupprimer);
}

void TFrmAssistantPreInscription::rbChangeClasseClick()
{
    RetrouveEleve();
    ChoisitOperation(TOperationPreInscription::ChangementClasse, rbChangeClasse);
    Route(QStringLiteral("Route2"));
    if (!AvecEleve())
        return;
    EffacePages();
    // The change of class takes effect today unless the studies page says otherwise; set after
    // EffacePages so that it is kept.
    m_donnees.Etudes.Inscription = DateOnly(Clock::Now());
}

// Closing concerns the whole current year, so no pupil is looked up. The class passage below works
// the same way.
void TFrmAssistantPreInscription::rbClotureAnneeClick()
{
    ChoisitOperation(TOperationPreInscription::Cloture, rbClotureAnnee);
    Route(QStringLiteral("Route3"));
    m_etat.EcoleTravail = m_courante.get();
}

void TFrmAssistantPreInscription::rbPassageDeClasseClick()
{
    ChoisitOperation(TOperationPreInscription::Passage, rbPassageDeClasse);
    Route(QStringLiteral("Route4"));
    m_etat.EcoleTravail = m_courante.get();
}

void TFrmAssistantPreInscription::rbImprimerClick()
{
    RetrouveEleve();
    ChoisitOperation(TOperationPreInscription::Impression, rbImprimer);
    Route(QStringLiteral("Route5"));
    // Called for its effect: it sets the year worked on, or blocks "next" when no pupil is found.
    if (!AvecEleve())
        return;
}

// Runs on each forward move from the home page, so the studies page follows the operation and year
// just chosen, even after the user came back and changed them. Its titles come back through the
// last two arguments.
void TFrmAssistantPreInscription::QuitteAccueil()
{
    const bool changement = m_etat.Operation == TOperationPreInscription::ChangementClasse;
    if (TPagePreInscription *etudes = Page(QStringLiteral("wpInformationEtudes"))) {
        QString titre;
        QString sousTitre;
        PreparePageEtudes(etudes, m_etat.EcoleTravail, changement, m_donnees.Etudes.Inscription, titre, sousTitre);
        if (TWizardPage *page = wmWizard1->Page(QStringLiteral("wpInformationEtudes"))) {
            page->Title = titre;
            page->Subtitle = sousTitre;
        }
    }
    // Prepared once: going back and forward again keeps what the passage page holds. Cancelling
    // calls Oublie.
    if (m_etat.Operation == TOperationPreInscription::Passage && !pagePassage->IsPrepare())
        pagePassage->Prepare(m_anneeAffichee);
}

// Each operation says through fini whether the wizard may close; false leaves it open with its
// entries.
void TFrmAssistantPreInscription::wmWizard1Finish()
{
    bool fini = true;
    switch (m_etat.Operation) {
    case TOperationPreInscription::Ajout:
    case TOperationPreInscription::AjoutEnCours:
    case TOperationPreInscription::Modification:
        fini = Sauve();
        break;
    case TOperationPreInscription::Suppression:
        fini = Supprime();
        break;
    case TOperationPreInscription::ChangementClasse:
        fini = ChangeClasse();
        break;
    case TOperationPreInscription::Passage:
        fini = pagePassage->Transfere();
        // The result is only raised here: a transfer that succeeded earlier still counts if a
        // later attempt does not.
        m_resultat = m_resultat || fini;
        break;
    case TOperationPreInscription::Cloture:
        pageCloture->Cloture();
        // The main window reloads its year whatever the answer.
        m_resultat = true;
        break;
    case TOperationPreInscription::Impression:
        // Printing is all this operation does: with nothing ticked the
        // user is told, and the wizard stays for the ticks.
        if (m_etat.Eleve && !DocumentsDemandes()) {
            ShowInfo(kAucunDocumentPreInscription);
            fini = false;
        } else if (m_etat.Eleve) {
            Imprime(m_etat.Eleve->ELEVE_ID);
        }
        break;
    case TOperationPreInscription::Aucune:
        fini = false;
        break;
    }
    if (fini)
        accept();
}

// Saves an addition or a modification, then reads the year again and prints from what was written.
// False, on an error in the save, keeps the wizard open.
bool TFrmAssistantPreInscription::Sauve()
{
    StockePages();
    TOptionsInscription options;
    options.Ajout = m_etat.EstAjout();
    // In an addition reusing pupil 57, both EleveReutiliseId and EleveId are 57; with no reuse
    // both are 0. When modifying pupil 12 they are 0 and 12, so a reuse left in the state has no
    // effect.
    options.EleveReutiliseId = options.Ajout && m_etat.EleveReutiliseId >= 1 ? m_etat.EleveReutiliseId : 0;
    options.MatriculeReutilise = options.Ajout ? m_etat.MatriculeReutilise : QString();
    options.EleveId = !options.Ajout && m_etat.Eleve ? m_etat.Eleve->ELEVE_ID : options.EleveReutiliseId;
    options.Annee = m_etat.EcoleTravail ? m_etat.EcoleTravail->AnneeScolaire : GlobalParams.ANNEE;
    // The question comes before the save: nothing waits on the user inside it.
    if (!m_donnees.Eleve.PhotoCarte.isNull() && options.EleveId >= 1 && m_etat.EcoleTravail) {
        const TEleve *stocke = m_etat.EcoleTravail->GetEleveById(options.EleveId);
        // The image itself is not used: it only serves to learn whether a photo is already stored.
        // Without one, there is nothing to replace and no question is asked.
        QImage photo;
        if (stocke && stocke->GetPhoto(photo))
            options.RemplacerPhoto = AskConfirmation(QStringLiteral("Voulez-vous remplacer la photo actuelle ?"));
    }
    int id = 0;
    try {
        id = EnregistreInscription(*m_etat.EcoleTravail, m_donnees, options);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    m_resultat = true;
    // The year of the operation is read again, with the pupil as written.
    const int annee = options.Annee;
    // Dropped before the year is replaced, so the state does not keep a pupil of an older copy.
    // The fresh year goes into m_rechargee, which leaves the two years the pages refer to in
    // place.
    m_etat.Eleve = nullptr;
    m_rechargee = std::make_unique<TEcole>(QStringLiteral("0"), annee, QString(), false, TDateTime(), std::nullopt,
                                           false);
    m_etat.EcoleTravail = m_rechargee.get();
    m_etat.Eleve = m_rechargee->GetEleveById(id);
    if (!m_etat.Eleve) {
        ShowError(QStringLiteral("Une erreur de chargement des informations de l'élève"));
        // The save has succeeded, so the wizard closes; only the printing is given up.
        return true;
    }
    Imprime(id);
    return true;
}

bool TFrmAssistantPreInscription::Supprime()
{
    if (!m_etat.Eleve)
        return false;
    // Declining also returns true: the wizard closes, nothing is deleted and the result is
    // unchanged.
    if (!AskConfirmation(QStringLiteral("Êtes vous sur de vouloir supprimer toutes les données concernant ") +
                         NomAffiche() + QStringLiteral(" ?")))
        return true;
    try {
        SupprimeInscription(m_etat.Eleve->ELEVE_ID, m_anneeAffichee);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    m_resultat = true;
    return true;
}

// Needs both the pupil and the year set by AvecEleve. The new class, options and date come from
// the studies part of the record, refreshed from the pages first. An error keeps the wizard open
// for another choice.
bool TFrmAssistantPreInscription::ChangeClasse()
{
    if (!m_etat.Eleve || !m_etat.EcoleTravail)
        return false;
    StockePages();
    const TEtudesInscription &e = m_donnees.Etudes;
    try {
        m_etat.EcoleTravail->ChangeClasseEleve(m_etat.Eleve, e.ClasseCode, e.GrilleCode, e.Inscription, e.SousClasse,
                                               e.Religion, e.Langue1, e.CodeImplantation, e.Langue2, e.Langue3);
    } catch (const Exception &ex) {
        ShowError(ex.Message());
        return false;
    }
    m_resultat = true;
    return true;
}

// True as soon as one document is asked for. The card is read from m_donnees, so the pages must
// have been stored for it to count; the other choices are collected through the wizard passed in.
bool TFrmAssistantPreInscription::DocumentsDemandes() const
{
    const TChoixDocumentsPreInscription choix = ChoixDocumentsPreInscription(*this);
    return m_donnees.ImprimerCarte || !choix.DocumentsUser.isEmpty() || choix.ApprovisionnementRepas ||
           choix.FicheSignaletique || choix.ChoixLangue || choix.DroitImage;
}

void TFrmAssistantPreInscription::Imprime(int eleveId)
{
    // An enrolment with no document ticked prints nothing: no empty preview.
    if (!DocumentsDemandes())
        return;
    // The installed function receives the wizard as well as the pupil's id, so it can read the
    // choices made on the pages.
    if (ImpressionInstallee()) {
        ImpressionInstallee()(*this, eleveId);
        return;
    }
    ShowInfo(QStringLiteral("L'impression des documents d'inscription n'est pas encore disponible : rien n'a été "
                            "imprimé."));
}

// Clearing the result means the caller does not reload, and the passage page drops what it had
// prepared.
void TFrmAssistantPreInscription::wmWizard1Cancel()
{
    m_resultat = false;
    pagePassage->Oublie();
    reject();
}

// Closing the window counts as cancelling. The event is ignored because wmWizard1Cancel ends the
// dialog itself through reject.
void TFrmAssistantPreInscription::closeEvent(QCloseEvent *event)
{
    event->ignore();
    wmWizard1Cancel();
}

void RegisterPreInscriptionCommand()
{
    TModuleCommand command;
    command.Module = kModuleSignaletique;
    command.ObjectName = QStringLiteral("btnPreinscriptionNew");
    command.Caption = QStringLiteral("Module de préinscription");
    // Whatever the source of the pupils' records, the school enrols here.
    command.Hint =
        QStringLiteral("Inscrire un nouvel élève pour l'année en cours ou la suivante, modifier ou "
                       "supprimer une inscription, imprimer les documents d'inscription");
    command.Action = [](TFrmMain &main) {
        QCoreApplication::sendPostedEvents();
        TFrmAssistantPreInscription wizard(&main);
        const TEleve *eleve = main.EleveSelectionne();
        // The wizard starts from the year on screen, or from the ANNEE parameter when no school is
        // loaded. With no pupil selected, the id passed is 0.
        const int annee = main.Ecole() ? main.Ecole()->AnneeScolaire : GlobalParams.ANNEE;
        wizard.Initialise(eleve ? eleve->ELEVE_ID : 0, annee);
        wizard.ShowModal();
        // The main window reads its year again only when an operation reported a result, so a
        // cancelled wizard costs no reload.
        if (wizard.Resultat())
            main.RechargeApresInscriptions();
    };
    RegisterModuleCommand(std::move(command));
}
