/*
 * Runs the pupil's file: a header with names, number, age and photo above a set of tabs, all
 * following the selection made in the main window. Requests arrive as window messages in
 * customEvent; a selection sets m_eleve, then AfficheEleve fills the header and loads the tab in
 * view. m_eleve is borrowed, so it is dropped whenever the objects behind it may go, after the
 * notes page has been asked about unsaved typing. Printing takes two messages: an offer of
 * documents, then the user's choice, whose index is read against the tab shown at that moment.
 */
#include "students/ui/Frm_Etudiant.h"
#include "students/ui/Frm_Classe.h"
#include "students/ui/Frm_Signaletique.h"

#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/TBaseClasse.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/TNewRapport.h"
#include "documents/ui/Frm_DocumentsEleves.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_PreviewImage.h"
#include "shell/WindowMessages.h"
#include "students/ui/Etudiant_Divers.h"
#include "students/ui/Etudiant_DonneesGenerales.h"
#include "students/ui/Etudiant_Etudes.h"
#include "students/ui/Etudiant_Historique.h"
#include "students/ui/Etudiant_Impression.h"
#include "students/ui/Etudiant_Lumeval.h"
#include "students/ui/Etudiant_Responsables.h"
#include "students/ui/SaisieVerrouillee.h"
#include "students/ui/TexteAffiche.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QShowEvent>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Marks the title bar, which SetAffichageActif leaves visible while no pupil is shown.
constexpr int kTagTitre = 9999;
const QString kQuestionSauvegarde = QStringLiteral("Voulez-vous sauvegarder vos modifications ?");
// A bit mask tested against the user's AUTORISATION: 2049 contains it, 2047 does not.
constexpr int kDroitPlateforme = 2048;

// Draws a head above rounded shoulders. The ground stays transparent so that the same drawing
// suits the coloured title bar and the plain header.
QPixmap PictogrammeEnfant(const QColor &couleur)
{
    QPixmap p(24, 24);
    p.fill(Qt::transparent);
    QPainter peintre(&p);
    peintre.setRenderHint(QPainter::Antialiasing);
    peintre.setPen(Qt::NoPen);
    peintre.setBrush(couleur);
    peintre.drawEllipse(QRectF(7, 1, 10, 10));
    peintre.drawRoundedRect(QRectF(4, 12, 16, 11), 4, 4);
    return p;
}

// Click on the photo.
class TImageCliquable : public QLabel
{
public:
    using QLabel::QLabel;
    // Stands in for a signal, which would need Q_OBJECT; it may stay empty, and a click then does
    // nothing.
    std::function<void()> Clic;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        QLabel::mouseReleaseEvent(event);
        if (Clic)
            Clic();
    }
};

} // namespace

// The order matters: the header edits exist before the pages are built on this window, the tab
// signal is connected once the tabs are in, and messages are accepted last, when there is nothing
// left to build.
TFrmEtudiant::TFrmEtudiant(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmEtudiant"));
    setWindowTitle(QStringLiteral("Informations Elèves"));
    if (TFrmMain *main = TFrmMain::Instance(); main && main->Ecole())
        m_libSorties = main->Ecole()->GetLibSorties();

    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);

    panTitre = new QWidget(this);
    panTitre->setObjectName(QStringLiteral("panTitre"));
    panTitre->setProperty("tag", kTagTitre);
    panTitre->setAutoFillBackground(true);
    QPalette fond = panTitre->palette();
    fond.setColor(QPalette::Window, QColor(0x33, 0x5C, 0x8C));
    fond.setColor(QPalette::WindowText, Qt::white);
    panTitre->setPalette(fond);
    auto *titre = new QHBoxLayout(panTitre);
    auto *imgTitre = new QLabel(panTitre);
    imgTitre->setProperty("tag", kTagTitre);
    imgTitre->setPixmap(PictogrammeEnfant(Qt::white));
    lblTitre = new QLabel(QStringLiteral("Informations Elèves"), panTitre);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    lblTitre->setProperty("tag", kTagTitre);
    QFont grand = lblTitre->font();
    grand.setPointSize(grand.pointSize() + 4);
    grand.setBold(true);
    lblTitre->setFont(grand);
    titre->addWidget(imgTitre);
    titre->addWidget(lblTitre, 1);
    racine->addWidget(panTitre);

    auto *entete = new QWidget(this);
    entete->setObjectName(QStringLiteral("panEntete"));
    auto *grille = new QGridLayout(entete);
    auto *photo = new TImageCliquable(entete);
    ImagePhoto = photo;
    ImagePhoto->setObjectName(QStringLiteral("ImagePhoto"));
    ImagePhoto->setFixedSize(72, 96);
    ImagePhoto->setFrameShape(QFrame::Box);
    ImagePhoto->setAlignment(Qt::AlignCenter);
    ImagePhoto->setCursor(Qt::PointingHandCursor);
    imgFille = new QLabel(entete);
    imgFille->setObjectName(QStringLiteral("imgFille"));
    imgFille->setToolTip(QStringLiteral("Je suis une fille"));
    imgFille->setPixmap(PictogrammeEnfant(QColor(0xD0, 0x40, 0x80)));
    imgGarcon = new QLabel(entete);
    imgGarcon->setObjectName(QStringLiteral("imgGarcon"));
    imgGarcon->setToolTip(QStringLiteral("Je suis un garçon"));
    imgGarcon->setPixmap(PictogrammeEnfant(QColor(0x30, 0x60, 0xC0)));
    // The object name is the one handle besides the member pointer, so it repeats the member's
    // name.
    auto edit = [entete](const char *nom) {
        auto *e = new QLineEdit(entete);
        e->setObjectName(QString::fromLatin1(nom));
        return e;
    };
    edNom = edit("edNom");
    LieAColonne(edNom, QStringLiteral("ELEVES"), QStringLiteral("NOM"));
    edPrenom = edit("edPrenom");
    LieAColonne(edPrenom, QStringLiteral("ELEVES"), QStringLiteral("PRENOM"));
    // Shown with its check suffix where the source asks for it: wider than
    // the column it is written to, so not bound to it.
    edMatricule = edit("edMatricule");
    edAge = edit("edAge");
    edAge->setReadOnly(true);
    QFont gras = edNom->font();
    gras.setPointSize(gras.pointSize() + 2);
    gras.setBold(true);
    edNom->setFont(gras);
    edPrenom->setFont(gras);
    grille->addWidget(ImagePhoto, 0, 0, 3, 1);
    auto *sexe = new QHBoxLayout;
    sexe->addWidget(imgFille);
    sexe->addWidget(imgGarcon);
    grille->addLayout(sexe, 0, 1);
    grille->addWidget(edNom, 0, 2);
    grille->addWidget(edPrenom, 0, 3);
    grille->addWidget(new QLabel(QStringLiteral("Matricule :"), entete), 1, 2, Qt::AlignRight);
    grille->addWidget(edMatricule, 1, 3);
    grille->addWidget(edAge, 2, 3);
    grille->setColumnStretch(2, 1);
    grille->setColumnStretch(3, 1);
    racine->addWidget(entete);

    pgControl = new QTabWidget(this);
    pgControl->setObjectName(QStringLiteral("pgControl"));
    racine->addWidget(pgControl, 1);

    auto ajoute = [this](QWidget *page, const char *nom, const char *libelle) {
        page->setObjectName(QString::fromLatin1(nom));
        pgControl->addTab(page, QString::fromUtf8(libelle));
    };
    TabDonneeGenerale = new TPageDonneesGenerales(*this);
    ajoute(TabDonneeGenerale, "TabDonneeGenerale", "Données générales");
    TabAdresse = new TPageResponsable1(*this);
    ajoute(TabAdresse, "TabAdresse", "1er responsable");
    TabResponsable2 = new TPageResponsable2(*this);
    ajoute(TabResponsable2, "TabResponsable2", "2e responsable");
    TabEtudes = new TPageEtudes(*this);
    ajoute(TabEtudes, "TabEtudes", "Etudes en cours");
    TabNotes = new TPageNotes(*this);
    ajoute(TabNotes, "TabNotes", "Notes");
    // The two accounts pages come from factories that must be registered before this window is
    // built. Without one, a plain QWidget takes the tab's place: the tab order stays the same, and
    // the casts to TPageEtudiant fail and skip it.
    const TPagesComptesEtudiant &comptes = PagesComptesEtudiant();
    TabFraisScolaires = comptes.FraisScolaires ? comptes.FraisScolaires(*this) : new QWidget;
    ajoute(TabFraisScolaires, "TabFraisScolaires", "Frais scolaires");
    TabHistorique = new TPageHistorique(*this);
    ajoute(TabHistorique, "TabHistorique", "Historique");
    TabSortie = new TPageSortie(*this);
    ajoute(TabSortie, "TabSortie", "Sortie");
    TabTransport = new TPageTransport(*this);
    ajoute(TabTransport, "TabTransport", "Transport");
    TabRepas = comptes.Repas ? comptes.Repas(*this) : new QWidget;
    ajoute(TabRepas, "TabRepas", "Repas");
    TabDivers = new TPageDivers(*this);
    ajoute(TabDivers, "TabDivers", "Divers");
    // The fees page is never reached by the user; the meals page is shown
    // at each showing when the school keeps its meals here.
    pgControl->setTabVisible(pgControl->indexOf(TabFraisScolaires), false);
    pgControl->setTabVisible(pgControl->indexOf(TabRepas), false);
    pgControl->setTabVisible(pgControl->indexOf(TabTransport), false);
    panLMVResp1 = TabAdresse->panLMVResp1;
    panLMVResp2 = TabResponsable2->panLMVResp2;
    // The user's rights have not been read yet, so the platform panels start hidden; FormShow
    // applies the real rule.
    AppliquePanneauxPlateforme(false);

    // Connected after the tabs are added, because adding the first one already emits
    // currentChanged. Changing tab goes through the full display, which is how a page gets loaded
    // when it is first looked at.
    connect(pgControl, &QTabWidget::currentChanged, this, [this] { AfficheEleve(); });
    // The label holds a picture reduced to 72 by 96, so the preview reads the photo again at its
    // own size. An empty label means the pupil has none, and the click is ignored.
    photo->Clic = [this] {
        if (!EleveAffiche() || ImagePhoto->pixmap().isNull())
            return;
        QImage image;
        if (!m_eleve->GetPhoto(image))
            return;
        TFrmPreviewImage apercu(this);
        apercu.SetEleve(m_eleve);
        apercu.ShowBitmap(image, m_eleve->NOM.toUpper() + QLatin1Char(' ') + m_eleve->PRENOM);
        apercu.ShowModal();
    };

    ArbreImpression = new QTreeWidget(this);
    ArbreImpression->setObjectName(QStringLiteral("ArbreImpression"));
    ArbreImpression->hide();

    // Comes after the children are created, since it hides those that exist at the time of the
    // call.
    SetAffichageActif(false);
    RegisterMessageReceiver(this);
}

TFrmEtudiant::~TFrmEtudiant() = default;

// Lets go of the pupil without deleting him, as this window does not own him. The cached
// INFO_ELEVE row goes with him, or the next pupil's pages could read it.
void TFrmEtudiant::OubliePupil()
{
    m_eleve = nullptr;
    m_ligneInfo.Oublie();
}

void TFrmEtudiant::SetEcole(TEcole *ecole)
{
    // The pupil belongs to the school object being replaced; giving the same object again keeps
    // him on screen.
    if (ecole != m_ecole)
        OubliePupil();
    m_ecole = ecole;
}


// Compares the objects, not the year numbers: two school objects loaded for the same year do not
// count as the same.
bool TFrmEtudiant::MemeAnneeQueMain() const
{
    TFrmMain *main = TFrmMain::Instance();
    return m_ecole && main && main->Ecole() == m_ecole;
}

bool TFrmEtudiant::PeutModifier() const
{
    return m_ecole && !m_ecole->LectureSeule;
}

// False without a school too, so it does not by itself allow editing; ActivePages combines it with
// PeutModifier, which is false in that case.
bool TFrmEtudiant::AnneePassee() const
{
    return m_ecole && m_ecole->AnneePassee;
}

QString TFrmEtudiant::CodeUtilisateur() const
{
    if (TFrmMain *main = TFrmMain::Instance())
        return main->CodeUtilisateur();
    return CurrentUser.NomUtilisateur;
}

void TFrmEtudiant::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored; they must not send the user back to the first tab.
    if (!event->spontaneous())
        FormShow();
}

// Prepares each showing: settings may have changed since the last one, so tab visibility, the lock
// on the number and the user's rights are worked out again here rather than in the constructor.
void TFrmEtudiant::FormShow()
{
    TFrmMain *main = TFrmMain::Instance();
    // The transport tab follows the visibility of the main window's debug menu, and stays hidden
    // without a main window.
    pgControl->setTabVisible(pgControl->indexOf(TabTransport),
                             main && main->mnuDebug && main->mnuDebug->menuAction()->isVisible());
    VerrouilleSaisie(edMatricule, !GlobalParams.MATR_MODIF,
                     QStringLiteral("Modifiable uniquement quand le paramètre MATR_MODIF de l'école l'autorise"));
    for (int i = 0; i < pgControl->count(); ++i)
        if (auto *page = dynamic_cast<TPageEtudiant *>(pgControl->widget(i)))
            page->AuAffichage();
    {
        // Returning to the first tab would otherwise emit currentChanged and run AfficheEleve in
        // the middle of the preparation. The block ends with these braces.
        const QSignalBlocker bloque(pgControl);
        pgControl->setCurrentWidget(TabDonneeGenerale);
    }
    m_chargement = false;
    // Needs both the school's setting and a real page: the placeholder put in when no factory is
    // registered is never offered.
    pgControl->setTabVisible(pgControl->indexOf(TabRepas),
                             GlobalParams.MOD_REPAS && dynamic_cast<TPageEtudiant *>(TabRepas));
    try {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT AUTORISATION FROM UTILISATEUR WHERE USER_CODE = :sCode"));
        q.ParamByName(QStringLiteral("sCode")).SetAsString(CodeUtilisateur());
        q.Open();
        // A user without a row keeps the value held before, as when the query fails.
        if (!q.IsEmpty())
            m_autorisation = q.Fields(0).AsInteger();
    } catch (const Exception &) {
        // The rights stay as they were: the platform panels stay hidden.
    }
    AppliquePanneauxPlateforme(true);
}

// Shows the platform panels when every condition holds: the right's bit, a web address that is not
// blank, a non-zero WEB_VERS, and a school whose year is the current one. With ANNEE at 2024, a
// user holding the right sees them for 2024 but not for 2023. Passing false hides them whatever
// the settings.
void TFrmEtudiant::AppliquePanneauxPlateforme(bool selonRegle)
{
    m_panneauxPlateforme = selonRegle && (m_autorisation & kDroitPlateforme) &&
                           !GlobalParams.WEB_URL.trimmed().isEmpty() && GlobalParams.WEB_VERS != 0 && m_ecole &&
                           m_ecole->AnneeScolaire == GlobalParams.ANNEE;
    TLumevalEtudiant::De(*this).AfficheLumeval(m_panneauxPlateforme);
}

// Shows or hides the window's direct children; what lies deeper follows its parent. The title bar
// is left alone, so an empty window still tells what it is.
void TFrmEtudiant::SetAffichageActif(bool actif)
{
    m_affichageActif = actif;
    // The list also holds the layout, hence the cast; dialogs parented here are windows of their
    // own and keep their state.
    for (QObject *enfant : children()) {
        auto *controle = qobject_cast<QWidget *>(enfant);
        // The print tree only holds data: it is never shown.
        if (controle && !controle->isWindow() && ControlTag(controle) != kTagTitre && controle != ArbreImpression)
            controle->setVisible(actif);
    }
}

// For the messages that change what is shown, unsaved notes are dealt with first, while the pupil
// they belong to is still known, and only then is he forgotten.
void TFrmEtudiant::customEvent(QEvent *event)
{
    auto *message = dynamic_cast<TWindowMessage *>(event);
    if (!message) {
        QWidget::customEvent(event);
        return;
    }
    switch (message->Message()) {
    case MSG_ELEVE_SELECTIONNE:
        // A selection message without a pupil leaves the display as it is.
        if (!message->WParam)
            break;
        // The tree has moved on: a refused save has been told, the typing
        // cannot stay with a pupil no longer shown.
        if (message->WParamAs<TEleve>() != m_eleve && !DemandeSauvegarde())
            TabNotes->Abandonne();
        // Also done when the same pupil is selected again, so his INFO_ELEVE row is read afresh.
        OubliePupil();
        SetAffichageActif(true);
        m_eleve = message->WParamAs<TEleve>();
        // Matches no displayed pupil, which makes AfficheEleve draw the photo again even for the
        // same one.
        m_photoPour = 0;
        AfficheEleve();
        break;
    case MSG_CLASSE_SELECTIONNEE:
    case MSG_ARBRES_RECONSTRUITS: // the year's pupils are about to be made anew
        if (!DemandeSauvegarde())
            TabNotes->Abandonne();
        SetAffichageActif(false);
        OubliePupil();
        break;
    case MSG_IMPRESSION:
        OffreImpression();
        break;
    case MSG_CHOIX_IMPRESSION:
        if (const TPrintChoiceMessage *choix = TPrintChoiceMessage::FromEvent(event))
            Imprime(*choix);
        break;
    case MSG_ENREGISTRER:
        EnregistreModifications();
        break;
    // m_eleve may already point to a destroyed pupil, so null is passed and the notes are saved by
    // the identifier the page kept. The school and its list of exits are then taken anew from the
    // main window, since the old list went with the old school.
    case MSG_ANNEE_CHANGEE:
        // The year shown before is gone with its pupils.
        if (!DemandeSauvegardePour(nullptr))
            TabNotes->Abandonne();
        SetAffichageActif(false);
        OubliePupil();
        if (TFrmMain *main = TFrmMain::Instance()) {
            m_ecole = main->Ecole();
            m_libSorties = m_ecole ? m_ecole->GetLibSorties() : nullptr;
        }
        AppliquePanneauxPlateforme(true);
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

void TFrmEtudiant::QuitteControleEnCours()
{
    // The toolbar's buttons take no focus: the edit being typed in would
    // never be left, and its page never write it.
    QWidget *controle = QApplication::focusWidget();
    // Focus in another window, or nowhere, is left untouched.
    if (!controle || !isAncestorOf(controle))
        return;
    // Losing the focus is what makes the page write the edit; giving it straight back lets the
    // user go on typing where he was.
    controle->clearFocus();
    controle->setFocus(Qt::OtherFocusReason);
}

// Returns true when there is nothing to save because no pupil is shown. The edit in progress is
// left first, so that its content counts in what is written.
bool TFrmEtudiant::EnregistreModifications()
{
    if (!EleveAffiche())
        return true;
    QuitteControleEnCours();
    return TabNotes->Enregistre(*m_eleve);
}

bool TFrmEtudiant::DemandeSauvegarde()
{
    return DemandeSauvegardePour(m_eleve);
}

// True means the caller may go on: nothing was typed, the user declined and the typing was
// dropped, or the save succeeded. False means the save was refused, and the typing is still in the
// page.
bool TFrmEtudiant::DemandeSauvegardePour(TEleve *eleve)
{
    if (!TabNotes->Modifiee())
        return true;
    if (!AskConfirmation(kQuestionSauvegarde)) {
        TabNotes->Abandonne();
        return true;
    }
    // The typing belongs to the identifier kept by the notes page, not to the pupil passed in. If
    // the notes were typed for pupil 12 and pupil 15 is given, they are written to 12 through the
    // temporary object below.
    if (eleve && eleve->ELEVE_ID == TabNotes->EleveId())
        return TabNotes->Enregistre(*eleve);
    // The remark is a column of the pupil's own row: his identifier is
    // enough to write it once his object is gone.
    TEleve parIdentifiant(TabNotes->AnneeScolaire());
    // Together with the year, this is all that is set on the temporary pupil: it serves this one
    // write and must not be used as a loaded one.
    parIdentifiant.ELEVE_ID = TabNotes->EleveId();
    return TabNotes->Enregistre(parIdentifiant);
}

// The edit in progress is left before the question is asked. A refused save cancels the closing,
// so the user can correct his text instead of losing it.
void TFrmEtudiant::closeEvent(QCloseEvent *event)
{
    if (EleveAffiche())
        QuitteControleEnCours();
    if (!DemandeSauvegarde()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// Sets two levels of locking. The general and guardian pages need only the right to modify; notes,
// fees, miscellaneous and exit also need a year that is not past. With the right and a past year,
// the first three stay open and the other four are locked.
void TFrmEtudiant::ActivePages()
{
    const bool modifiable = PeutModifier();
    const bool courant = modifiable && !AnneePassee();
    for (QWidget *page : std::initializer_list<QWidget *>{TabDonneeGenerale, TabAdresse, TabResponsable2}) {
        VerrouilleSaisie(page, !modifiable, RaisonSansDroitModification());
        pgControl->setTabToolTip(pgControl->indexOf(page), modifiable ? QString() : RaisonSansDroitModification());
    }
    // A missing right is given as the reason before a past year, as it applies whatever the year.
    const QString raison = modifiable ? RaisonAnneePassee() : RaisonSansDroitModification();
    for (QWidget *page : std::initializer_list<QWidget *>{TabNotes, TabFraisScolaires, TabDivers, TabSortie}) {
        VerrouilleSaisie(page, !courant, raison);
        pgControl->setTabToolTip(pgControl->indexOf(page), courant ? QString() : raison);
    }
}

// Fills the header, sets the locks and loads the current page alone; the others wait until their
// tab is opened. Runs at each selection and each tab change, so it must stay repeatable for the
// same pupil.
void TFrmEtudiant::AfficheEleve()
{
    if (!EleveAffiche())
        return;
    // Starts from a blank record so that nothing of the previous pupil remains in fields not set
    // below.
    cdsInfoEleve = TInfoEleveAffiche();
    m_chargement = true;
    TEleve &e = *m_eleve;
    cdsInfoEleve.NOM = e.GetNomMajuscule();
    cdsInfoEleve.PRENOM = e.PRENOM;
    cdsInfoEleve.DATENAISSANCE = e.NAISSANCE_DATE;
    cdsInfoEleve.NUM_CTI = e.CTI_ID;
    cdsInfoEleve.MATRICULE = MatriculeAffiche(e);
    const QString sexe = e.GetInfo().SEXE_TYPE;
    // Any code other than F or M, an empty one included, hides both pictures.
    imgFille->setVisible(sexe == QLatin1String("F"));
    imgGarcon->setVisible(sexe == QLatin1String("M"));
    AfficheTexte(edNom, e.NOM);
    AfficheTexte(edPrenom, e.PRENOM);
    AfficheTexte(edMatricule, cdsInfoEleve.MATRICULE);
    // After this, the modified mark speaks of the user's typing alone.
    edMatricule->setModified(false);
    AfficheTexte(edAge, QString::number(e.GetAge()) + QStringLiteral(" ans"));
    // A current pupil's identity is corrected elsewhere (identity sheet,
    // enrolment); a past year's or a struck-off pupil's here.
    const bool identite = AnneePassee() || e.FlgSortie;
    for (QLineEdit *box : {edNom, edPrenom})
        VerrouilleSaisie(box, !identite, RaisonIdentite());
    // A page change keeps the picture drawn for the pupil.
    if (m_photoPour != e.ELEVE_ID) {
        QImage photo;
        if (e.GetPhoto(photo)) {
            // The target takes the label's size, so the label has nothing left to scale.
            QImage dessin(ImagePhoto->size(), QImage::Format_RGB32);
            StretchBitmap(photo, dessin, false);
            ImagePhoto->setPixmap(QPixmap::fromImage(dessin));
        } else {
            ImagePhoto->clear();
        }
        // Noted even when there is no photo, so that a tab change does not look for it again.
        m_photoPour = e.ELEVE_ID;
    }

    // Locks are set before the page loads its content.
    ActivePages();
    if (auto *page = dynamic_cast<TPageEtudiant *>(pgControl->currentWidget())) {
        // The pages share one read of the pupil's INFO_ELEVE row until
        // another selection (the window's own writes are seen at once).
        const TEleve::TLectureInfoEleve lecture(e, m_ligneInfo);
        page->Charge();
    }
    // OubliePupil does not clear this one: it still names the last pupil shown once m_eleve is
    // null.
    DernierEleveId = e.ELEVE_ID;
    m_chargement = false;
}

// Acts on the tree's current node, not on m_eleve: call it only while the node of the displayed
// pupil is the selected one.
void TFrmEtudiant::MarqueNoeudEleve(int image)
{
    TFrmMain *main = TFrmMain::Instance();
    if (!main)
        return;
    if (QTreeWidgetItem *noeud = main->tvArbreItm->currentItem())
        SetImageEtat(noeud, image);
}

void TFrmEtudiant::RetireNoeudEleve()
{
    TFrmMain *main = TFrmMain::Instance();
    if (!main)
        return;
    // Destroying a QTreeWidgetItem takes it out of its tree, along with its children. With no
    // current node the pointer is null and nothing happens.
    delete main->tvArbreItm->currentItem();
}

// Created at the first call, so registration does not depend on the order in which static objects
// are initialised. The reference is writable: the factories are set through it.
TPagesComptesEtudiant &PagesComptesEtudiant()
{
    static TPagesComptesEtudiant pages;
    return pages;
}

// Chooses between the number with its check suffix and the bare one. "Siel (ordinaire)" always
// takes the suffix, "Siel (spécialisé)" only after 2015: a 2015 pupil gets the bare number, a 2016
// one the suffix. Other sources give the bare number.
QString MatriculeAffiche(const TEleve &eleve)
{
    const QString source = GlobalParams.SRCINFELEV;
    const bool avecCle = source == QStringLiteral("Siel (ordinaire)") ||
                         (source == QStringLiteral("Siel (spécialisé)") && eleve.AnneeScolaire > 2015);
    return avecCle ? eleve.GetMatriculeCle() : eleve.GetMatricule();
}

void RegisterEtudiantCommand()
{
    TModuleCommand command;
    command.Module = kModuleSignaletique;
    command.ObjectName = QStringLiteral("btnInfo");
    command.Caption = QStringLiteral("Informations classe / élève");
    // The steps keep one order for both forms: dock, give the school, show, then replay the
    // selection. A form just made has missed the message that selected the node, so without the
    // replay it would stay empty; and the school has to be there before the pupil arrives.
    command.Action = [](TFrmMain &main) {
        // A class node shows the class's photo wall; a pupil his file (or
        // the compact sheet the school prefers).
        if (!main.EleveSelectionne()) {
            if (!main.ClasseSelectionnee())
                return;
            main.DockModuleForm([](QWidget *parent) { return new TFrmClasse(parent); }, 0);
            auto *classe = qobject_cast<TFrmClasse *>(main.DockedForm());
            if (!classe)
                return;
            classe->SetEcole(main.Ecole());
            classe->show();
            main.ReplaySelection();
            return;
        }
        // True means the compact sheet has taken the place, so the full file is not opened as
        // well.
        if (DockSignaletique(main))
            return;
        main.DockModuleForm([](QWidget *parent) { return new TFrmEtudiant(parent); }, 0);
        auto *form = qobject_cast<TFrmEtudiant *>(main.DockedForm());
        if (!form)
            return;
        form->SetEcole(main.Ecole());
        form->show();
        main.ReplaySelection();
    };
    RegisterModuleCommand(std::move(command));
}

namespace {

// Decides which set of documents applies. Both the offer and the printing call it, so the tab must
// not change between the two, or the chosen index would be read against another list.
TPageImpression EtudiantPageImpression(const TFrmEtudiant &fenetre)
{
    const QWidget *page = fenetre.pgControl->currentWidget();
    if (page && page == fenetre.TabRepas)
        return TPageImpression::Repas;
    if (page && page == fenetre.TabHistorique)
        return TPageImpression::Historique;
    return TPageImpression::Autre;
}

void EtudiantAfficheRapport(TRapport &rapport, const QStringList &variables)
{
    for (const QString &ligne : variables) {
        // Cuts at the first equals sign, so a value may contain others: "NomEcole=A=B" gives
        // NomEcole the value "A=B". Each line needs one: without it, the whole text would serve as
        // both name and value.
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        rapport.SetVariable(ligne.left(egal), ligne.mid(egal + 1));
    }
    rapport.ShowReport();
}

} // namespace

void TFrmEtudiant::OffreImpression()
{
    // Rebuilt at each offer and kept until the printing, which finds a letter by its position
    // here. The models stay the school's property.
    FModelesCourrier.clear();
    if (m_ecole)
        if (TModelesDocuments *modeles = m_ecole->GetModelesDocuments())
            for (int i = 0; i < modeles->Count(); ++i)
                if (TModeleDocument *m = modeles->GetItem(i); m && m->Famille == 12)
                    FModelesCourrier << qMakePair(m->Libelle, m);
    QStringList noms;
    // Same order as FModelesCourrier: the position in the offer is what leads back to the model.
    for (const auto &m : FModelesCourrier)
        noms << m.first;
    const TOffreEtudiant offre = OffreImpressionEtudiant(EtudiantPageImpression(*this), noms);
    if (offre.Documents.isEmpty())
        return; // the meals page offers nothing until its documents exist
    TPrintOfferMessage message;
    message.ChooseClasses = offre.ChoixClasses;
    message.ChooseStudents = offre.ChoixEleves;
    message.ChoosePeriod = offre.ChoixPeriode;
    message.ChooseTeachers = offre.ChoixProfesseurs;
    // Zero tells that no pupil is selected.
    message.SelectedId = m_eleve ? m_eleve->ELEVE_ID : 0;
    message.Reports = offre.Documents;
    message.Sender = this;
    SendToAllWindows(message);
}

// Turns the user's choice into a print. The index has no meaning of its own: 0 is the orientation
// certificate on the history tab and something else on the others.
void TFrmEtudiant::Imprime(const TPrintChoiceMessage &choix)
{
    if (!m_ecole)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool afficheSortis = GlobalVar.AfficherSortis;
    const QStringList cles = choix.SelectionTexts();
    const TSelectionImpression selection = SelectionImpressionEtudiant(*m_ecole, choix.Students, cles, afficheSortis);
    // Restored before the switch, as what follows may open messages or reports that need the
    // normal cursor.
    QApplication::restoreOverrideCursor();

    switch (EtudiantPageImpression(*this)) {
    case TPageImpression::Repas:
        // The meals printing is supplied by registration; until then the choice does nothing.
        if (ImpressionRepasEtudiant().Imprime)
            ImpressionRepasEtudiant().Imprime(*this, choix.ReportIndex, selection.Eleves, choix.From, choix.To);
        break;
    case TPageImpression::Historique:
        if (choix.ReportIndex == 0) {
            // Also a registered function; when it is absent the user is told so rather than left
            // without an answer.
            if (AttestationOrientationEtudiant())
                AttestationOrientationEtudiant()(*this);
            else
                ShowInfo(kOrientationIndisponible);
        } else if (choix.ReportIndex == 1) {
            if (BipImpressionEtudiant())
                BipImpressionEtudiant()();
            else
                QApplication::beep();
        }
        break;
    case TPageImpression::Autre:
        ImprimeDocumentGeneral(choix.ReportIndex, selection.Eleves, cles);
        break;
    }
}

// Each group of documents follows the same course: build the data, tell the user and stop if the
// builder refuses, then open the report on the template that goes with the index. An index outside
// the known groups prints nothing.
void TFrmEtudiant::ImprimeDocumentGeneral(int index, const QList<TEleve *> &eleves, const QStringList &clesClasses)
{
    // The tree serves one printing after another; rows left from the last one would appear in the
    // new report.
    ArbreImpression->clear();
    const TDateTime aujourdhui = TDateTime::FromDate(QDate::currentDate());
    const bool afficheSortis = GlobalVar.AfficherSortis;
    if (index == kDocListeIdentification) {
        const QString refus = ConstruitListeIdentification(ArbreImpression, *m_ecole, clesClasses, afficheSortis);
        if (!refus.isEmpty()) {
            ShowInfo(refus);
            return;
        }
        TRapport rapport(QStringLiteral("Liste d'identification"),
                         ModeleImpressionEtudiant(QStringLiteral("CarteFondamental")), ArbreImpression);
        // Photos are matched to pupils by order alone, so one is added for each level 1 item, in
        // the order the items are walked. With three pupils of whom the second has no photo, three
        // are still added, the second one null; skipping it would give the third photo to the
        // second pupil.
        for (QTreeWidgetItem *item : ReportItemsPreOrder(ArbreImpression)) {
            if (ReportItemLevel(item) != 1)
                continue;
            // Declared inside the loop so that a pupil without a photo does not inherit the
            // previous one.
            QImage photo;
            if (const TEleve *eleve = m_ecole->GetEleveById(item->data(0, Qt::UserRole + 41).toInt()))
                eleve->GetPhoto(photo);
            rapport.AddPhoto(photo);
        }
        EtudiantAfficheRapport(rapport, {QStringLiteral("AnneeScolaire=") + m_ecole->GetLibelleAnneeScolaire(),
                                         QStringLiteral("NomEcole=") + LitValeursEcole().NomEcole});
        return;
    }
    // Relies on the document constants being consecutive: the first of the range is the partial
    // certificate, the last the regular one, and those between are free ones.
    if (index >= kDocAttestationPartielle && index <= kDocAttestationReguliere) {
        const TAttestation sorte = index == kDocAttestationPartielle   ? TAttestation::Partielle
                                   : index == kDocAttestationReguliere ? TAttestation::Reguliere
                                                                       : TAttestation::Libre;
        // The two flags cross: kDocLibreAbsencesLibre sets both, kDocLibreAbsencesRegulier only
        // the absences, and kDocLibreLibre only the second.
        const bool absences = index == kDocLibreAbsencesLibre || index == kDocLibreAbsencesRegulier;
        const bool libre = index == kDocLibreAbsencesLibre || index == kDocLibreLibre;
        const TAttestationConstruite a =
            ConstruitAttestation(ArbreImpression, sorte, absences, libre, eleves, *m_ecole, LitValeursEcole(), aujourdhui);
        // Refusals are told one by one but do not stop the others from being printed; the warning
        // that follows does stop everything.
        for (const QString &refus : a.Refus)
            ShowWarning(refus);
        if (!a.Avertissement.isEmpty()) {
            ShowWarning(a.Avertissement);
            return;
        }
        // Nothing could be built, and the refusals have already said why.
        if (ArbreImpression->topLevelItemCount() == 0)
            return;
        TRapport rapport(a.Titre, ModeleImpressionEtudiant(a.NomModele), ArbreImpression);
        rapport.SetPicture(GlobalVar.LogoImage.isNull() ? GlobalParams.Logo : GlobalVar.LogoImage);
        EtudiantAfficheRapport(rapport, a.Variables);
        return;
    }
    if (index == kDocFicheInscription || index == kDocCahierMatricule) {
        // Passed to the report by address, so it has to live until ShowReport returns. The
        // registration form and the register share this data and differ only by their template.
        TReportDataTree donnees;
        const QString refus = ConstruitRegistreMatricule(donnees, *m_ecole, clesClasses);
        if (!refus.isEmpty()) {
            ShowWarning(refus);
            return;
        }
        TNewRapport rapport(QStringLiteral("Test"),
                            ModeleImpressionEtudiant(index == kDocFicheInscription ? QStringLiteral("FicheInscription")
                                                                                  : QStringLiteral("CahierMatricule")),
                            &donnees);
        rapport.ShowReport();
        return;
    }
    if (index == kDocAccesEngagements) {
        const QString refus = ConstruitLettreAcces(ArbreImpression, eleves, aujourdhui);
        if (!refus.isEmpty()) {
            ShowWarning(refus);
            return;
        }
        const TValeursEcole v = LitValeursEcole();
        TRapport rapport(QStringLiteral("Document d'accès au module des engagements"),
                         ModeleImpressionEtudiant(QStringLiteral("DocumentPlateforme")), ArbreImpression);
        // The school's logo as the main window holds it (a null one is ignored).
        rapport.SetPicture(GlobalVar.LogoImage.isNull() ? GlobalParams.Logo : GlobalVar.LogoImage);
        EtudiantAfficheRapport(rapport, {QStringLiteral("NomEcole=") + v.NomEcole,
                                         QStringLiteral("AdresseEcole=") + v.Adresse + QLatin1Char(',') + v.Numero,
                                         QStringLiteral("CPEcole=") + v.CodePostal,
                                         QStringLiteral("LocaliteEcole=") + v.Localite,
                                         QStringLiteral("TelephoneEcole=") + v.Telephone,
                                         QStringLiteral("AdresseWeb=") + v.AdresseWeb});
        return;
    }
    // Letters take the indexes from kDocPremierCourrier on: that value plus 2 is the third model
    // of the last offer. The upper test guards against an index beyond that list.
    if (index >= kDocPremierCourrier && index - kDocPremierCourrier < FModelesCourrier.size()) {
        TModeleDocument *modele = FModelesCourrier.at(index - kDocPremierCourrier).second;
        // The model's sub-family decides which of the chosen pupils receive the letter; the
        // document window is opened only if some remain.
        const QStringList ids = ElevesCourrierImpayes(eleves, modele->SousFamille);
        if (ids.isEmpty()) {
            ShowWarning(kAucunEleveImpayes);
            return;
        }
        TFrmDocumentsEleves documents;
        documents.SetEcole(m_ecole);
        documents.GenerateWordDocument(modele, ids, true, true);
    }
}
