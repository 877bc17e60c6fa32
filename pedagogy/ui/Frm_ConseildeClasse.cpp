/*
 * Shows one pupil's class councils and writes back what is edited: observations, the pupil's
 * synthesis and message to parents, the class synthesis and the remediation proposals. Init or a
 * window message sets the pupil, then RefreshEleve empties the window, fills the combo and lets
 * cbConseilsChange choose m_conseil and draw its panels. Memo text is saved on focus loss, and by
 * EnregistreMemos before most steps that would replace the council. Edits made in the window go
 * through Ecrit, which on failure drops m_conseil and queues a rebuild. Panels and combo entries
 * carry raw model pointers, so they must be rebuilt whenever the pupil's councils are released.
 * The last functions open the window, either docked for everyday use or modal for the tutor.
 */
#include "pedagogy/ui/Frm_ConseildeClasse.h"

#include "core/ConstantLists.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "model/evaluation/Class_ConseilsClasse.h"
#include "model/evaluation/Class_SynthesesClasses.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/ConseilsClasse.h"
#include "pedagogy/ui/Frm_AjoutConseilClasse.h"
#include "pedagogy/ui/ImpressionConseilUi.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "students/ui/Frm_AjoutSuiviScolaire.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTextBlock>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A closed remediation panel leaves room for its check box alone (3 + 18 = 21 pixels). An open one
// also holds the framed field, which ends at 26 + 101 = 127.
constexpr int kHauteurFermee = 24;
constexpr int kHauteurOuverte = 133;

// The remembered date of the tutor's view, kept by the main window's side.
TDateTime &ConseilDateTitulaire()
{
    // Built on first use and kept until the process ends, so the date outlives each window. The
    // reference returned lets the setter assign straight into it.
    static TDateTime date;
    return date;
}

// Reads back a pointer stored as a number in a dynamic property. Nothing checks the type, so T
// must be the type that was stored; a property that was not set gives null. The pointer is as
// short-lived as the model object behind it.
template <class T> T *ConseilPointeur(const QObject *o, const char *nom)
{
    return reinterpret_cast<T *>(o->property(nom).value<quintptr>());
}

// Meant for remediation panels alone: observation panels use the same property name for a
// TSuiviScolaire or a TConseilClasse.
TRemediationType *ConseilTypePanneau(const QWidget *panneau)
{
    return ConseilPointeur<TRemediationType>(panneau, "tag");
}

// A fresh inner widget for a scroll box; the old one goes later, as the
// click that rebuilds it may come from one of its children.
QWidget *ConseilVideBoite(QScrollArea *boite)
{
    // takeWidget hands the old widget back to the caller, so without the deferred deletion it
    // would leak together with its panels.
    if (QWidget *ancien = boite->takeWidget()) {
        ancien->hide();
        ancien->deleteLater();
    }
    auto *contenu = new QWidget;
    contenu->setObjectName(boite->objectName() + QStringLiteral("Contenu"));
    contenu->setAutoFillBackground(false);
    boite->setWidget(contenu);
    return contenu;
}

// Before the first layout the viewport can be very narrow. The floor keeps panel widths positive:
// a viewport of 20 counts as 200, which gives panels of 200 - 34 = 166 pixels.
int ConseilLargeurBoite(const QScrollArea *boite)
{
    return std::max(boite->viewport()->width(), 200);
}

} // namespace

TDateTime DateConseilTitulaire()
{
    return ConseilDateTitulaire();
}

// Written when the tutor's window closes and read at its next opening, so that it starts again
// from the same date.
void SetDateConseilTitulaire(TDateTime date)
{
    ConseilDateTitulaire() = date;
}

TFrmConseildeClasse::TFrmConseildeClasse(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmConseildeClasse"));
    setWindowTitle(QStringLiteral("Aperçu conseil de classe"));
    // As a plain widget the dialog can sit inside a docking parent; Init turns it into a real
    // dialog for the tutor.
    setWindowFlags(Qt::Widget);
    auto *racine = new QVBoxLayout(this);

    PanInfoEleveDetail = new QFrame(this);
    PanInfoEleveDetail->setObjectName(QStringLiteral("PanInfoEleveDetail"));
    auto *entete = new QHBoxLayout(PanInfoEleveDetail);
    ImagePhoto = new QLabel(PanInfoEleveDetail);
    ImagePhoto->setObjectName(QStringLiteral("ImagePhoto"));
    ImagePhoto->setFixedSize(72, 90);
    entete->addWidget(ImagePhoto);
    auto *identite = new QVBoxLayout;
    lblNom = new QLabel(PanInfoEleveDetail);
    lblNom->setObjectName(QStringLiteral("lblNom"));
    QFont gras = lblNom->font();
    gras.setBold(true);
    gras.setPointSizeF(gras.pointSizeF() * 1.2);
    lblNom->setFont(gras);
    lblClasse = new QLabel(PanInfoEleveDetail);
    lblClasse->setObjectName(QStringLiteral("lblClasse"));
    lblAge = new QLabel(PanInfoEleveDetail);
    lblAge->setObjectName(QStringLiteral("lblAge"));
    identite->addWidget(lblNom);
    identite->addWidget(lblClasse);
    identite->addWidget(lblAge);
    identite->addStretch();
    entete->addLayout(identite, 1);

    PanConseil = new QFrame(PanInfoEleveDetail);
    PanConseil->setObjectName(QStringLiteral("PanConseil"));
    auto *barre = new QHBoxLayout(PanConseil);
    btnNewConseil = new QToolButton(PanConseil);
    btnNewConseil->setObjectName(QStringLiteral("btnNewConseil"));
    btnNewConseil->setText(QStringLiteral("+"));
    btnNewConseil->setToolTip(QStringLiteral("Ajouter un conseil de classe"));
    cbConseils = new QComboBox(PanConseil);
    cbConseils->setObjectName(QStringLiteral("cbConseils"));
    cbConseils->setToolTip(QStringLiteral("Sélection du conseil de classe"));
    cbConseils->setMinimumWidth(240);
    cbConseils->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    popConseilClasse = new QMenu(cbConseils);
    popConseilClasse->setObjectName(QStringLiteral("popConseilClasse"));
    mnuSuppressionConseil = popConseilClasse->addAction(QStringLiteral("Supprimer un conseil de classe"));
    mnuSuppressionConseil->setObjectName(QStringLiteral("mnuSuppressionConseil"));
    // Makes a right click emit customContextMenuRequested, which a connection below answers with
    // the deletion menu.
    cbConseils->setContextMenuPolicy(Qt::CustomContextMenu);
    Button1 = new QPushButton(QStringLiteral("Fusionne avec conseil précédent"), PanConseil);
    Button1->setObjectName(QStringLiteral("Button1"));
    barre->addWidget(btnNewConseil);
    barre->addWidget(cbConseils);
    barre->addWidget(Button1);
    entete->addWidget(PanConseil, 0, Qt::AlignBottom);
    racine->addWidget(PanInfoEleveDetail);

    auto *corps = new QHBoxLayout;
    panSuiviScolaire = new QFrame(this);
    panSuiviScolaire->setObjectName(QStringLiteral("panSuiviScolaire"));
    auto *gauche = new QVBoxLayout(panSuiviScolaire);
    gauche->setContentsMargins(0, 0, 0, 0);
    auto *barreSuivis = new QHBoxLayout;
    barreSuivis->addWidget(new QLabel(QStringLiteral("Observations :"), panSuiviScolaire));
    barreSuivis->addStretch();
    const auto bouton = [this](const char *nom, const QString &texte, const QString &bulle) {
        auto *b = new QToolButton(panSuiviScolaire);
        b->setObjectName(QString::fromLatin1(nom));
        b->setText(texte);
        b->setToolTip(bulle);
        // Created disabled: there is nothing to browse or add to until cbConseilsChange has a
        // council.
        b->setEnabled(false);
        return b;
    };
    sbtnPreviousObservation =
        bouton("sbtnPreviousObservation", QStringLiteral("▲"), QStringLiteral("Observation précédente"));
    sbtnNextObservation =
        bouton("sbtnNextObservation", QStringLiteral("▼"), QStringLiteral("Observation suivante"));
    btnAddSuivi = bouton("btnAddSuivi", QStringLiteral("+"), QStringLiteral("Ajouter une observation"));
    barreSuivis->addWidget(sbtnPreviousObservation);
    barreSuivis->addWidget(sbtnNextObservation);
    barreSuivis->addWidget(btnAddSuivi);
    gauche->addLayout(barreSuivis);
    sbSuivisScolaires = new QScrollArea(panSuiviScolaire);
    sbSuivisScolaires->setObjectName(QStringLiteral("sbSuivisScolaires"));
    // The inner widget keeps the size it is given, so the code that places the panels must also
    // resize it. Otherwise the scroll range would not follow the content.
    sbSuivisScolaires->setWidgetResizable(false);
    gauche->addWidget(sbSuivisScolaires, 3);
    pcSyntheseCommunication = new QTabWidget(panSuiviScolaire);
    pcSyntheseCommunication->setObjectName(QStringLiteral("pcSyntheseCommunication"));
    const auto memo = [this](const char *nom, const QString &onglet) {
        auto *m = new QPlainTextEdit(pcSyntheseCommunication);
        m->setObjectName(QString::fromLatin1(nom));
        // The filter is what saves a memo when the focus leaves it, see eventFilter.
        m->installEventFilter(this);
        pcSyntheseCommunication->addTab(m, onglet);
        return m;
    };
    memoSynthese = memo("memoSynthese", QStringLiteral("Synthèse"));
    memoCommunication = memo("memoCommunication", QStringLiteral("Communication aux parents"));
    memSyntheseClasse = memo("memSyntheseClasse", QStringLiteral("Synthèse globale de classe"));
    gauche->addWidget(pcSyntheseCommunication, 2);
    corps->addWidget(panSuiviScolaire, 3);

    auto *droite = new QVBoxLayout;
    droite->addWidget(new QLabel(QStringLiteral("Propositions de remédiation :"), this));
    sbRemediationsActives = new QScrollArea(this);
    sbRemediationsActives->setObjectName(QStringLiteral("sbRemediationsActives"));
    sbRemediationsActives->setWidgetResizable(false);
    sbRemediationsActives->setVisible(false);
    droite->addWidget(sbRemediationsActives, 1);
    corps->addLayout(droite, 2);
    racine->addLayout(corps, 1);

    RightClickMenu = new QMenu(this);
    RightClickMenu->setObjectName(QStringLiteral("RightClickMenu"));
    QAction *modifier = RightClickMenu->addAction(QStringLiteral("Modifier"));
    modifier->setObjectName(QStringLiteral("RCM_update"));
    QAction *supprimer = RightClickMenu->addAction(QStringLiteral("Supprimer"));
    supprimer->setObjectName(QStringLiteral("RCM_delete"));

    m_contenuSuivis = ConseilVideBoite(sbSuivisScolaires);
    m_contenuRemediations = ConseilVideBoite(sbRemediationsActives);

    connect(btnNewConseil, &QToolButton::clicked, this, [this] { btnNewConseilClick(); });
    // The memos still belong to the council in m_conseil when the index changes, so they are saved
    // before cbConseilsChange replaces both. In the other order the typed text would be
    // overwritten before it was saved.
    connect(cbConseils, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_construction) {
            EnregistreMemos();
            cbConseilsChange();
        }
    });
    // The signal gives a position inside the combo, whereas a popup needs screen coordinates.
    connect(cbConseils, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { popConseilClasse->popup(cbConseils->mapToGlobal(p)); });
    connect(mnuSuppressionConseil, &QAction::triggered, this, [this] { mnuSuppressionConseilClick(); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(btnAddSuivi, &QToolButton::clicked, this, [this] { btnAddSuiviClick(); });
    connect(sbtnNextObservation, &QToolButton::clicked, this, [this] { sbtnNextObservationClick(); });
    connect(sbtnPreviousObservation, &QToolButton::clicked, this, [this] { sbtnPreviousObservationClick(); });
    // One menu serves every observation panel, so the panel that was right-clicked is remembered
    // in m_panneauMenu and read back here.
    connect(modifier, &QAction::triggered, this, [this] {
        if (m_panneauMenu)
            RCM_updateClick(m_panneauMenu);
    });
    connect(supprimer, &QAction::triggered, this, [this] {
        if (m_panneauMenu)
            RCM_deleteClick(m_panneauMenu);
    });
    // The arrow buttons depend on the bar's position as well as on the current observation, so
    // dragging the bar must refresh them too.
    connect(sbSuivisScolaires->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { EnableBtnPreviousNextSuivi(); });

    RegisterMessageReceiver(this);
    // Vide touches the combo, the memos, the buttons and the scroll boxes, so it can run only once
    // they all exist.
    Vide();
}

TFrmConseildeClasse::~TFrmConseildeClasse() = default;

// Sets the whole context, then draws it. A null pupil is accepted and leaves the window empty. The
// date is a starting point for choosing the council, and the tutor's mode hides the button that
// creates one.
void TFrmConseildeClasse::Init(TEcole *ecole, TEleve *eleve, TDateTime dateConseil, bool modeTitulaire)
{
    m_ecole = ecole;
    m_eleve = eleve;
    m_classe = eleve ? eleve->Classe : nullptr;
    m_dateConseil = dateConseil;
    m_titulaire = modeTitulaire;
    m_conseil = nullptr;
    btnNewConseil->setVisible(!modeTitulaire);
    // Changing the window flags hides a Qt widget, so the caller has to show the window after
    // Init.
    if (modeTitulaire)
        setWindowFlags(Qt::Dialog);
    RefreshEleve();
}

// Empties the display but leaves pupil, class, school and remembered date as they are, so that
// RefreshEleve can draw again from them.
void TFrmConseildeClasse::Vide()
{
    // Cleared first: the saving handlers return at once without a council, so the emptied memos
    // cannot be taken for an edit and written.
    m_conseil = nullptr;
    {
        // Clearing the combo changes its index; unblocked, that would run cbConseilsChange in the
        // middle of the reset.
        const QSignalBlocker b(cbConseils);
        cbConseils->clear();
    }
    // These lists point at children of the inner widgets replaced just below, so they must not
    // outlive them.
    m_panneauxSuivis.clear();
    m_panneauxRemediations.clear();
    m_contenuSuivis = ConseilVideBoite(sbSuivisScolaires);
    m_contenuRemediations = ConseilVideBoite(sbRemediationsActives);
    m_observationCourante = 0;
    m_hauteur = 0;
    sbtnPreviousObservation->setEnabled(false);
    sbtnNextObservation->setEnabled(false);
    btnAddSuivi->setEnabled(false);
    Button1->setEnabled(false);
    mnuSuppressionConseil->setEnabled(false);
    memoSynthese->clear();
    memoCommunication->clear();
    memSyntheseClasse->clear();
}

// Rebuilds the window from the pupil. Text not yet saved is lost here, so a caller that wants to
// keep it runs EnregistreMemos first.
void TFrmConseildeClasse::RefreshEleve()
{
    Vide();
    DisplayEleve();
    // The rows must be ready before cbConseilsChange: the observation panels take titles and
    // teachers from them, the remediation lists take their entries, and EnableAddBtn uses their
    // number.
    m_lignes.clear();
    if (m_eleve) {
        m_lignes = LignesPremierePeriode(*m_eleve);
        // The next reading shows what is stored.
        m_eleve->ReleaseBulletins();
    }
    // With no pupil, no school or no council the window stays as Vide left it. The combo has no
    // current entry, so the memos become read-only.
    if (!m_eleve || !m_ecole || m_eleve->GetConseilsClasse()->Count() == 0) {
        AfficheLectureSeule();
        sbRemediationsActives->setVisible(false);
        return;
    }
    RemplitConseils();
    // RemplitConseils blocks the combo's signals, so the council it selected has to be shown by an
    // explicit call.
    cbConseilsChange();
}

void TFrmConseildeClasse::DisplayEleve()
{
    ImagePhoto->clear();
    lblNom->clear();
    lblClasse->clear();
    lblAge->clear();
    if (!m_eleve)
        return;
    QImage photo;
    // The photo is stretched to the label's 72 by 90 pixels whatever its own proportions; a
    // missing or null one leaves the label blank.
    if (m_eleve->GetPhoto(photo) && !photo.isNull())
        ImagePhoto->setPixmap(QPixmap::fromImage(
            photo.scaled(ImagePhoto->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
    lblNom->setText(m_eleve->GetNomMajuscule() + QLatin1Char(' ') + m_eleve->PRENOM);
    if (m_eleve->Classe)
        lblClasse->setText(m_eleve->Classe->GetLibelle());
    QString age = QString::number(m_eleve->GetAge()) + QStringLiteral(" ans");
    // The birth date is added only up to Niveau 2. A girl of 13 there reads "13 ans (née le ...)",
    // while at Niveau 3 she reads "13 ans". A SEXE_TYPE that does not start with F, an empty one
    // included, gives the masculine form.
    if (m_eleve->Classe && m_eleve->Classe->Niveau <= 2)
        age += (m_eleve->GetInfo().SEXE_TYPE.startsWith(QLatin1Char('F')) ? QStringLiteral(" (née le ")
                                                                          : QStringLiteral(" (né le ")) +
               FormatDateShort(m_eleve->NAISSANCE_DATE) + QLatin1Char(')');
    lblAge->setText(age);
}

// Each entry carries the address of its council, which cbConseilsChange reads back. The entries
// therefore hold good only until the pupil's councils are released.
void TFrmConseildeClasse::RemplitConseils()
{
    TConseilsClasse *conseils = m_eleve->GetConseilsClasse();
    m_construction = true;
    {
        const QSignalBlocker b(cbConseils);
        cbConseils->clear();
        for (int i = 0; i < conseils->Count(); ++i) {
            TConseilClasse *c = conseils->GetItem(i);
            cbConseils->addItem(LibelleConseil(*c), QVariant::fromValue(quintptr(c)));
        }
        // The remembered date, the mode and today's date decide the entry. cbConseilsChange then
        // copies the chosen council's date into m_dateConseil, so a later rebuild starts from the
        // same council.
        cbConseils->setCurrentIndex(SelectionConseil(*conseils, m_dateConseil, m_titulaire, Clock::Today()));
    }
    m_construction = false;
    AfficheLectureSeule();
}

// An index below 0 means that no council is selected, and text typed then would have nowhere to
// go. Called again whenever the selection may have changed.
void TFrmConseildeClasse::AfficheLectureSeule()
{
    SetControlsReadOnly(pcSyntheseCommunication, cbConseils->currentIndex() < 0);
}

void TFrmConseildeClasse::cbConseilsChange()
{
    const int index = cbConseils->currentIndex();
    TConseilClasse *conseil =
        index >= 0 ? reinterpret_cast<TConseilClasse *>(cbConseils->itemData(index).value<quintptr>())
                   : nullptr;
    // Set before the display calls below, since they read the council from this field and not from
    // an argument.
    m_conseil = conseil;
    if (conseil) {
        m_dateConseil = conseil->DATE_CONSEIL;
        DisplaySuivisScolaires();
        DisplayTypeRemediations();
        memoSynthese->setPlainText(conseil->SYNTHESE);
        memoCommunication->setPlainText(conseil->COMMUNICATION_PARENT);
        // EnableAddBtn does nothing without a pupil, so the button gets a plain state first and is
        // then restricted by the council's own rule.
        btnAddSuivi->setEnabled(true);
        EnableAddBtn();
    } else {
        memoSynthese->clear();
        memoCommunication->clear();
        btnAddSuivi->setEnabled(false);
        sbRemediationsActives->setVisible(false);
    }
    // Both need a council, the merge one listed before it.
    mnuSuppressionConseil->setEnabled(conseil != nullptr);
    // Merging takes the entry just above: index 1 can be merged with index 0, while index 0 has
    // nothing before it.
    Button1->setEnabled(conseil != nullptr && index >= 1);
    AfficheLectureSeule();
}

// Rebuilds the panels from m_conseil, the educator's note first if there is one, then one panel
// per observation. m_hauteur grows as panels are stacked: two panels of 85 pixels take it to 92,
// then 184, and the content becomes 191 high.
void TFrmConseildeClasse::DisplaySuivisScolaires()
{
    m_panneauxSuivis.clear();
    m_observationCourante = 0;
    m_hauteur = 0;
    m_contenuSuivis = ConseilVideBoite(sbSuivisScolaires);
    if (m_conseil) {
        if (!m_conseil->SUIVI_EDUCATEUR.isEmpty())
            CreatePanelSuiviScolaire(m_conseil, nullptr);
        TSuivisScolaires *suivis = m_conseil->GetSuivis();
        for (int i = 0; i < suivis->Count(); ++i)
            CreatePanelSuiviScolaire(nullptr, suivis->GetItem(i));
        memoSynthese->setPlainText(m_conseil->SYNTHESE);
        // The class synthesis is found by class, subclass and council date, not by pupil, so
        // pupils who share these three see the same text. When none is stored the memo is empty.
        const TSyntheseClasse *s =
            m_eleve && m_ecole ? m_ecole->GetSynthesesClasses()->Find(
                                     m_eleve->CLASSE_CODE, m_eleve->SOUS_CLASSE, m_conseil->DATE_CONSEIL)
                               : nullptr;
        memSyntheseClasse->setPlainText(s ? s->Synthese : QString());
    }
    m_contenuSuivis->resize(ConseilLargeurBoite(sbSuivisScolaires), m_hauteur + 7);
    EnableBtnPreviousNextSuivi();
    EnableAddBtn();
    // Without a council, a synthesis that is more than blanks is enough to keep the remediation
    // box visible.
    sbRemediationsActives->setVisible(m_conseil || !memoSynthese->toPlainText().trimmed().isEmpty());
}

// Adds one panel below those already placed. A null suivi means the educator's note, and
// conseilEducateur must then be set because its text is read; otherwise suivi alone is used.
QFrame *TFrmConseildeClasse::CreatePanelSuiviScolaire(TConseilClasse *conseilEducateur, TSuiviScolaire *suivi)
{
    // The 34 pixels are the left margin of 7 plus 27 on the right, which leaves space for a
    // vertical scroll bar.
    const int largeur = ConseilLargeurBoite(sbSuivisScolaires) - 34;
    auto *panneau = new QFrame(m_contenuSuivis);
    panneau->setObjectName(QStringLiteral("panSuivi%1").arg(m_panneauxSuivis.size()));
    panneau->setAutoFillBackground(true);
    QPalette pal = panneau->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panneau->setPalette(pal);
    panneau->setGeometry(7, m_hauteur + 7, largeur, 85);
    // The tag holds one of two unrelated types. Code that reads it must look at "educateur" first
    // to know which cast is right.
    panneau->setProperty("tag", QVariant::fromValue(suivi ? quintptr(suivi) : quintptr(conseilEducateur)));
    panneau->setProperty("educateur", suivi == nullptr);
    panneau->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(panneau, &QWidget::customContextMenuRequested, this, [this, panneau](const QPoint &p) {
        m_panneauMenu = panneau;
        RightClickMenu->popup(panneau->mapToGlobal(p));
    });

    QString titre = QStringLiteral("Suivi éducateur");
    QString professeurs = QStringLiteral("Équipe éducative");
    if (suivi) {
        titre.clear();
        professeurs.clear();
        // Title and teacher come from the first row with the observation's subject. If no row
        // matches, both labels stay blank, and a row without a teacher blanks the second one.
        for (const TLigneConseil &l : std::as_const(m_lignes))
            if (l.MatiereId == suivi->MATIERE_ID) {
                titre = l.Libelle;
                professeurs = l.Professeur ? l.Professeur->GetDisplayName() : QString();
                break;
            }
    }
    auto *lblTitre = new QLabel(titre, panneau);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont f = lblTitre->font();
    f.setBold(true);
    lblTitre->setFont(f);
    lblTitre->move(7, 7);
    lblTitre->adjustSize();
    auto *lblProfs = new QLabel(professeurs, panneau);
    lblProfs->setObjectName(QStringLiteral("lblProfesseurs"));
    lblProfs->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblProfs->adjustSize();
    // The label is at least 100 wide and ends 7 pixels before the right edge. In a panel of 400, a
    // name 60 wide gets 100 pixels starting at 293.
    const int largeurProfs = std::max(100, lblProfs->width());
    lblProfs->setGeometry(largeur - 7 - largeurProfs, 7, largeurProfs, lblProfs->height());

    auto *memo = new QPlainTextEdit(panneau);
    memo->setObjectName(QStringLiteral("memoObservation"));
    memo->setFrameShape(QFrame::NoFrame);
    memo->setReadOnly(true);
    // The memo leaves the right click to its parent, so the panel's own menu opens even when the
    // click lands on the text.
    memo->setContextMenuPolicy(Qt::NoContextMenu);
    memo->setPlainText(suivi ? suivi->OBSERVATION : conseilEducateur->SUIVI_EDUCATEUR);
    // Each paragraph counts for 18 pixels. Two give a memo 36 high whose bottom is at 62, and 62 +
    // 7 still fits in the panel's 85. Five give 90, a bottom at 116 and a panel of 123.
    const int lignes = std::max(1, memo->document()->blockCount());
    memo->setGeometry(12, 27, largeur - 24, 18 * lignes);
    if (memo->geometry().bottom() + 7 >= panneau->height())
        panneau->resize(largeur, memo->geometry().bottom() + 7);
    // A child added to a parent that is already visible stays hidden until it is shown explicitly.
    panneau->show();

    m_hauteur += panneau->height() + 7;
    m_panneauxSuivis << panneau;
    // The current observation is counted from 1, and 0 means there is none, so the first panel
    // makes it 1.
    if (m_panneauxSuivis.size() == 1)
        m_observationCourante = 1;
    return panneau;
}

// Scrolls until the panel is at the top, or to the very top for null. The content is resized first
// because the bar limits the value to its range, and an old range could stop short of the panel.
void TFrmConseildeClasse::FaitDefilerVers(QWidget *panneau)
{
    m_contenuSuivis->resize(ConseilLargeurBoite(sbSuivisScolaires), m_hauteur + 7);
    sbSuivisScolaires->verticalScrollBar()->setValue(panneau ? panneau->y() : 0);
    EnableBtnPreviousNextSuivi();
}

void TFrmConseildeClasse::sbtnNextObservationClick()
{
    // The counter starts at 1 and the list at 0, so the counter is itself the index of the next
    // panel: with observation 1 current, at(1) is the second one.
    if (m_observationCourante < m_panneauxSuivis.size()) {
        FaitDefilerVers(m_panneauxSuivis.at(m_observationCourante));
        ++m_observationCourante;
        // FaitDefilerVers refreshed the buttons with the old counter, so they are worked out again
        // after the increment.
        EnableBtnPreviousNextSuivi();
    }
}

void TFrmConseildeClasse::sbtnPreviousObservationClick()
{
    // From observation 3 the counter drops to 2 and at(1) is shown. From 2 it drops to 1, and null
    // scrolls to the very top so that the first panel's margin shows too.
    if (m_observationCourante >= 2) {
        --m_observationCourante;
        FaitDefilerVers(m_observationCourante == 1 ? nullptr
                                                   : m_panneauxSuivis.at(m_observationCourante - 1));
    }
}

// An arrow needs both a neighbour in that direction and room left on the bar. With three panels,
// the first one current and the bar at 0 of 120, only the next arrow is enabled. When everything
// fits, value and maximum are both 0 and neither is enabled.
void TFrmConseildeClasse::EnableBtnPreviousNextSuivi()
{
    const QScrollBar *barre = sbSuivisScolaires->verticalScrollBar();
    const int n = int(m_panneauxSuivis.size());
    sbtnPreviousObservation->setEnabled(n > 0 && m_observationCourante != 1 && barre->value() != 0);
    sbtnNextObservation->setEnabled(n > 0 && m_observationCourante != n &&
                                    barre->value() != barre->maximum());
}

void TFrmConseildeClasse::EnableAddBtn()
{
    // Without a council or a pupil the button keeps its state, which Vide or cbConseilsChange has
    // already set.
    if (m_conseil && m_eleve)
        btnAddSuivi->setEnabled(PeutAjouterObservation(*m_conseil, int(m_lignes.size())));
}

// Builds one panel per remediation type listed for the class's level and kind of teaching, with
// its box and field filled from the council. The box stays empty if pupil, school or class is
// missing.
void TFrmConseildeClasse::DisplayTypeRemediations()
{
    m_panneauxRemediations.clear();
    m_contenuRemediations = ConseilVideBoite(sbRemediationsActives);
    if (!m_eleve || !m_ecole || !m_eleve->Classe)
        return;
    const TClasse *classe = m_eleve->Classe;
    const TRemediationTypeLines types =
        m_ecole->GetRemediationsTypes()->ListeParNiveau(classe->Niveau, classe->TypeEnseignement);
    const QList<TLigneConseil> &lignes = m_lignes;
    const QStringList suivies = m_conseil ? m_conseil->GetMatieresSuivies() : QStringList();
    const int largeur = ConseilLargeurBoite(sbRemediationsActives) - 34;
    m_construction = true;
    for (int a = 0; a < types.size(); ++a) {
        TRemediationType *type = types.at(a).second;
        auto *panneau = new QFrame(m_contenuRemediations);
        panneau->setObjectName(QStringLiteral("panRemediation%1").arg(a));
        panneau->setFrameShape(QFrame::NoFrame);
        // Places the panels as if all were closed, 24 pixels plus a gap of 7: panel 0 is at 7,
        // panel 1 at 38 and panel 2 at 69. The open ones are dealt with after the loop.
        panneau->setGeometry(17, a * 31 + 7, largeur, kHauteurFermee);
        panneau->setProperty("tag", QVariant::fromValue(quintptr(type)));
        auto *coche = new QCheckBox(type->LIBELLE, panneau);
        coche->setObjectName(QStringLiteral("chkRemediation"));
        coche->setGeometry(3, 3, largeur - 6, 18);
        coche->setChecked(m_conseil && HasTypeRemediation(*m_conseil, type));
        // clicked answers the user alone; setChecked in the code does not emit it, so putting a
        // box in its stored state cannot start a write.
        connect(coche, &QCheckBox::clicked, this, [this, panneau](bool c) { CheckRemediation(panneau, c); });
        // TYPE_CHAMPS decides the field: 1 is a free text, 2 a list of subjects, 3 a list of
        // teachers. Any other value leaves the check box alone.
        if (type->TYPE_CHAMPS >= 1 && type->TYPE_CHAMPS <= 3) {
            const int largeurChamp = type->TYPE_CHAMPS == 1 ? largeur - 20 : 200;
            auto *cadre = new QFrame(panneau);
            cadre->setObjectName(QStringLiteral("shpCadre"));
            cadre->setStyleSheet(
                QStringLiteral("QFrame#shpCadre { background: white; border: 1px solid blue; }"));
            // The frame goes round the field with 3 pixels on each side, as the field itself
            // starts at 10, 29 and is 95 high.
            cadre->setGeometry(7, 26, largeurChamp + 6, 95 + 6);
            if (type->TYPE_CHAMPS == 1) {
                auto *memo = new QPlainTextEdit(panneau);
                memo->setObjectName(QStringLiteral("memRemediation"));
                memo->setFrameShape(QFrame::NoFrame);
                memo->setGeometry(10, 29, largeurChamp, 95);
                memo->setPlainText(m_conseil ? m_conseil->GetTexte(type) : QString());
                memo->installEventFilter(this);
            } else {
                auto *liste = new QListWidget(panneau);
                liste->setObjectName(QStringLiteral("clbRemediation"));
                liste->setFrameShape(QFrame::NoFrame);
                liste->setGeometry(10, 29, largeurChamp, 95);
                // The id kept in UserRole is a subject's or a teacher's depending on the type;
                // clbClickCheck sends it back and AddOrKickTheProfAndMatiere searches by it.
                const auto ajoute = [&](const QString &texte, int id, bool coche) {
                    auto *item = new QListWidgetItem(texte, liste);
                    item->setData(Qt::UserRole, id);
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(coche ? Qt::Checked : Qt::Unchecked);
                };
                if (type->TYPE_CHAMPS == 2) {
                    // The subjects observed at this council first.
                    for (const bool observees : {true, false})
                        for (const TLigneConseil &l : lignes)
                            if (suivies.contains(QString::number(l.MatiereId)) == observees)
                                ajoute(l.Libelle, l.MatiereId,
                                       m_conseil && m_conseil->HasMatiere(type, l.MatiereId));
                } else {
                    for (const TLigneConseil &l : lignes)
                        if (l.Professeur)
                            ajoute(l.Professeurs, l.Professeur->Id,
                                   m_conseil && m_conseil->HasProfesseur(type, l.Professeur->Id));
                }
                // The flag mutes the changes that CheckRemediation makes itself. Without it, each
                // item unticked there would start a write of its own.
                connect(liste, &QListWidget::itemChanged, this, [this, liste] {
                    if (!m_construction)
                        clbClickCheck(liste);
                });
            }
        }
        panneau->show();
        m_panneauxRemediations << panneau;
    }
    m_construction = false;
    // Ticked panels are opened once every panel exists, because opening one pushes down those
    // after it.
    for (QFrame *panneau : std::as_const(m_panneauxRemediations))
        if (ConseilTypePanneau(panneau)->TYPE_CHAMPS != 0 &&
            panneau->findChild<QCheckBox *>(QStringLiteral("chkRemediation"))->isChecked())
            CheckDynamicRemediationActive(panneau);
    // Also needed when no panel was opened, since this call is what gives the content its height.
    RecalculerPositionRemediationsActives(nullptr);
}

// The field is always there under the check box; shrinking the panel to its closed height merely
// cuts it off from view.
void TFrmConseildeClasse::CheckDynamicRemediationActive(QFrame *panneau)
{
    const bool ouvert = panneau->findChild<QCheckBox *>(QStringLiteral("chkRemediation"))->isChecked();
    panneau->resize(panneau->width(), ouvert ? kHauteurOuverte : kHauteurFermee);
    RecalculerPositionRemediationsActives(panneau);
}

// Stacks the panels after depuis under one another and resizes the content. Null, or a panel that
// is not in the list, counts as the first. With panels at 7, 38 and 69, opening the first puts the
// second at 7 + 133 + 7 = 147 and the third at 178, and the content becomes 209 high.
void TFrmConseildeClasse::RecalculerPositionRemediationsActives(QFrame *depuis)
{
    QScrollBar *barre = sbRemediationsActives->verticalScrollBar();
    const int position = barre->value();
    barre->setValue(0);
    const qsizetype debut = depuis ? std::max<qsizetype>(m_panneauxRemediations.indexOf(depuis), 0) : 0;
    for (qsizetype i = debut + 1; i < m_panneauxRemediations.size(); ++i) {
        const QFrame *avant = m_panneauxRemediations.at(i - 1);
        m_panneauxRemediations.at(i)->move(17, avant->y() + avant->height() + 7);
    }
    const int bas = m_panneauxRemediations.isEmpty()
                        ? 0
                        : m_panneauxRemediations.last()->y() + m_panneauxRemediations.last()->height();
    m_contenuRemediations->resize(ConseilLargeurBoite(sbRemediationsActives), bas + 7);
    // Set back after the resize, so the value is limited by the new range: if the content became
    // shorter, the bar stops at its new end.
    barre->setValue(position);
}

void TFrmConseildeClasse::CheckRemediation(QFrame *panneau, bool coche)
{
    TRemediationType *type = ConseilTypePanneau(panneau);
    auto *boite = panneau->findChild<QCheckBox *>(QStringLiteral("chkRemediation"));
    // With nothing to write to, the user's tick is taken back so that the box does not show a
    // choice that was not recorded.
    if (!m_conseil || !type) {
        const QSignalBlocker b(boite);
        boite->setChecked(false);
        return;
    }
    if (type->TYPE_CHAMPS != 0)
        CheckDynamicRemediationActive(panneau);
    if (coche) {
        Ecrit([&] { CocheTypeRemediation(*m_conseil, type); });
        return;
    }
    // On failure the fields are left alone, as Ecrit has already queued a rebuild from what is
    // stored.
    if (!Ecrit([&] { DecocheTypeRemediation(*m_conseil, type); }))
        return;
    // The fields are emptied to match the removal just written, with the list handler muted while
    // the items are unticked.
    m_construction = true;
    for (QListWidget *liste : panneau->findChildren<QListWidget *>())
        for (int i = 0; i < liste->count(); ++i)
            liste->item(i)->setCheckState(Qt::Unchecked);
    for (QPlainTextEdit *memo : panneau->findChildren<QPlainTextEdit *>())
        memo->clear();
    m_construction = false;
}

// Saves a remediation text when its memo loses the focus or EnregistreMemos runs. The panel is the
// memo's direct parent and gives the type.
void TFrmConseildeClasse::MemoRemediationExit(QPlainTextEdit *memo)
{
    auto *panneau = qobject_cast<QFrame *>(memo->parentWidget());
    TRemediationType *type = panneau ? ConseilTypePanneau(panneau) : nullptr;
    if (!m_conseil || !type)
        return;
    const QString texte = memo->toPlainText();
    // Unchanged text is not written, so merely passing through the memo costs nothing.
    if (texte == m_conseil->GetTexte(type))
        return;
    // After a successful write the box is set from the council, as the text can change whether the
    // type counts as chosen. When Ecrit fails m_conseil is null, so it is read only on success.
    if (Ecrit([&] { m_conseil->SetTexte(type, texte); }))
        if (auto *boite = panneau->findChild<QCheckBox *>(QStringLiteral("chkRemediation")))
            boite->setChecked(HasTypeRemediation(*m_conseil, type));
}

// Sends the state of the entire list, ticked or not, and not just the item that changed, so the
// ids must still be those stored when the list was filled.
void TFrmConseildeClasse::clbClickCheck(QListWidget *liste)
{
    auto *panneau = qobject_cast<QFrame *>(liste->parentWidget());
    TRemediationType *type = panneau ? ConseilTypePanneau(panneau) : nullptr;
    if (!m_conseil || !type)
        return;
    QList<TElementListe> items;
    for (int i = 0; i < liste->count(); ++i)
        items.append(
            {liste->item(i)->data(Qt::UserRole).toInt(), liste->item(i)->checkState() == Qt::Checked});
    Ecrit([&] { AppliqueListeRemediation(*m_conseil, type, items); });
}

// Takes a subject whose observation was deleted out of the lists on screen: its own entry in
// subject lists, its teacher's entry in teacher lists. Nothing is written here, and a subject
// without a row changes nothing.
void TFrmConseildeClasse::AddOrKickTheProfAndMatiere(int matiereId)
{
    const TLigneConseil *ligne = nullptr;
    for (const TLigneConseil &l : std::as_const(m_lignes))
        if (l.MatiereId == matiereId) {
            ligne = &l;
            break;
        }
    if (!ligne)
        return;
    m_construction = true;
    for (QFrame *panneau : std::as_const(m_panneauxRemediations)) {
        const TRemediationType *type = ConseilTypePanneau(panneau);
        auto *liste = panneau->findChild<QListWidget *>();
        if (!liste || (type->TYPE_CHAMPS != 2 && type->TYPE_CHAMPS != 3))
            continue;
        const bool matieres = type->TYPE_CHAMPS == 2;
        if (!matieres && !ligne->Professeur)
            continue;
        const int id = matieres ? ligne->MatiereId : ligne->Professeur->Id;
        for (int i = 0; i < liste->count(); ++i)
            if (liste->item(i)->data(Qt::UserRole).toInt() == id) {
                // takeItem gives the item back to the caller, so it has to be deleted here.
                delete liste->takeItem(i);
                break;
            }
    }
    m_construction = false;
}

void TFrmConseildeClasse::btnAddSuiviClick()
{
    if (!m_conseil || !m_eleve)
        return;
    // RefreshEleve below rebuilds the memos from the stored councils, so text still being typed
    // must be saved first.
    EnregistreMemos();
    // Declared before the dialog and so destroyed after it, which matters because the dialog is
    // given a reference to it.
    std::unique_ptr<TSourceConseils> source = CreeSourceConseils(*m_eleve);
    const TConseilObservation conseil{m_conseil->Id, m_conseil->DATE_CONSEIL, m_conseil->SUIVI_EDUCATEUR};
    TFrmAjoutSuiviScolaire dialogue(this);
    if (!dialogue.InitAjout(*source, &conseil, *m_eleve))
        return;
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    // The dialog wrote through a list of its own.
    m_eleve->ReleaseConseilsClasse();
    RefreshEleve();
    if (!m_panneauxSuivis.isEmpty()) {
        FaitDefilerVers(m_panneauxSuivis.last());
        // FaitDefilerVers moves the bar but not the counter, so the counter is set to the last
        // panel and the arrows are worked out again.
        m_observationCourante = int(m_panneauxSuivis.size());
        EnableBtnPreviousNextSuivi();
    }
}

void TFrmConseildeClasse::RCM_updateClick(QWidget *panneau)
{
    if (!m_conseil || !m_eleve || !panneau)
        return;
    EnregistreMemos();
    const bool educateur = panneau->property("educateur").toBool();
    const TSuiviScolaire *suivi = educateur ? nullptr : ConseilPointeur<TSuiviScolaire>(panneau, "tag");
    // Kept as a number because the observation's address means nothing after the councils are
    // released. The educator's note has no id of its own and is found by its flag.
    const int suiviId = suivi ? suivi->Id : -1;
    const TConseilObservation conseil{m_conseil->Id, m_conseil->DATE_CONSEIL, m_conseil->SUIVI_EDUCATEUR};
    TSuiviObservation observation;
    if (suivi)
        observation = {suivi->Id, suivi->MATIERE_ID, suivi->OBSERVATION};
    std::unique_ptr<TSourceConseils> source = CreeSourceConseils(*m_eleve);
    TFrmAjoutSuiviScolaire dialogue(this);
    if (!dialogue.InitModification(*source, &conseil, -1, suivi ? &observation : nullptr, *m_eleve))
        return;
    // The result is not looked at: the councils are read again whether the dialog was accepted or
    // cancelled.
    ShowModal(dialogue);
    m_eleve->ReleaseConseilsClasse();
    RefreshEleve();
    for (QFrame *p : std::as_const(m_panneauxSuivis)) {
        // The flag is tested before the tag is read as an observation, since the educator's panel
        // holds a council there.
        const bool trouve = educateur ? p->property("educateur").toBool()
                                      : !p->property("educateur").toBool() &&
                                            ConseilPointeur<TSuiviScolaire>(p, "tag")->Id == suiviId;
        if (trouve) {
            m_observationCourante = int(m_panneauxSuivis.indexOf(p)) + 1;
            FaitDefilerVers(p);
            break;
        }
    }
}

void TFrmConseildeClasse::RCM_deleteClick(QWidget *panneau)
{
    if (!m_conseil || !m_eleve || !panneau)
        return;
    // A panel that is no longer among those displayed is not found, and nothing is deleted.
    const qsizetype position = m_panneauxSuivis.indexOf(static_cast<QFrame *>(panneau));
    if (position < 0)
        return;
    // The neighbour to show afterwards: the panel before, else the first other.
    const quintptr tag = panneau->property("tag").value<quintptr>();
    // Deleting the third panel leads back to the second; deleting the first leads to the next one.
    // If it was the only panel, voisin stays at -1 and the tag 0 matches nothing, so the view
    // stays at the top.
    qsizetype voisin = position - 1;
    if (voisin < 0)
        for (qsizetype i = 0; i < m_panneauxSuivis.size(); ++i)
            if (m_panneauxSuivis.at(i)->property("tag").value<quintptr>() != tag) {
                voisin = i;
                break;
            }
    // The neighbour is remembered by its tag because DisplaySuivisScolaires replaces the panels,
    // while the model objects stay since the councils are not released on this path.
    const quintptr tagVoisin =
        voisin >= 0 ? m_panneauxSuivis.at(voisin)->property("tag").value<quintptr>() : 0;
    if (panneau->property("educateur").toBool()) {
        TConseilsClasse *conseils = m_eleve->GetConseilsClasse();
        const QString avant = m_conseil->SUIVI_EDUCATEUR;
        if (!Ecrit([&] {
                m_conseil->SUIVI_EDUCATEUR.clear();
                // The qualified name calls the base class's Add directly, whatever TConseilsClasse
                // itself may declare under that name.
                conseils->TDistributor::Add(m_conseil);
                try {
                    conseils->Save();
                } catch (...) {
                    // Puts the note back in memory before passing the error on to Ecrit, which
                    // reports it.
                    m_conseil->SUIVI_EDUCATEUR = avant;
                    throw;
                }
            }))
            return;
    } else {
        auto *suivi = ConseilPointeur<TSuiviScolaire>(panneau, "tag");
        // Read before the deletion, because the observation may be gone by the time the lists are
        // updated.
        const int matiere = suivi->MATIERE_ID;
        TSuivisScolaires *suivis = m_conseil->GetSuivis();
        if (!Ecrit([&] {
                // An Id of -1 marks an observation that was never stored. It is tested before
                // Delete and freed by hand afterwards, ahead of Save.
                const bool jamaisEnregistre = suivi->Id == -1;
                suivis->Delete(suivi);
                if (jamaisEnregistre)
                    delete suivi;
                suivis->Save();
            }))
            return;
        AddOrKickTheProfAndMatiere(matiere);
    }
    DisplaySuivisScolaires();
    for (QFrame *p : std::as_const(m_panneauxSuivis))
        if (p->property("tag").value<quintptr>() == tagVoisin) {
            m_observationCourante = int(m_panneauxSuivis.indexOf(p)) + 1;
            FaitDefilerVers(p);
            break;
        }
}

// Saves the pupil's synthesis and the message to parents together, as both belong to the same
// council. If neither differs from what the council holds, nothing is written.
void TFrmConseildeClasse::memoSyntheseExit()
{
    if (!m_conseil || !m_eleve)
        return;
    const QString synthese = memoSynthese->toPlainText();
    const QString communication = memoCommunication->toPlainText();
    if (synthese == m_conseil->SYNTHESE && communication == m_conseil->COMMUNICATION_PARENT)
        return;
    TConseilsClasse *conseils = m_eleve->GetConseilsClasse();
    // Both old texts are kept so that a failed save leaves the council object as it was before the
    // error goes on to Ecrit.
    const QString avant[] = {m_conseil->SYNTHESE, m_conseil->COMMUNICATION_PARENT};
    Ecrit([&] {
        m_conseil->SYNTHESE = synthese;
        m_conseil->COMMUNICATION_PARENT = communication;
        conseils->TDistributor::Add(m_conseil);
        try {
            conseils->Save();
        } catch (...) {
            m_conseil->SYNTHESE = avant[0];
            m_conseil->COMMUNICATION_PARENT = avant[1];
            throw;
        }
    });
    sbRemediationsActives->setVisible(true);
}

void TFrmConseildeClasse::memSyntheseClasseExit()
{
    if (!m_conseil || !m_eleve || !m_ecole)
        return;
    TSynthesesClasses *syntheses = m_ecole->GetSynthesesClasses();
    const QString texte = memSyntheseClasse->toPlainText();
    TSyntheseClasse *s = syntheses->Find(m_eleve->CLASSE_CODE, m_eleve->SOUS_CLASSE, m_conseil->DATE_CONSEIL);
    // A synthesis that does not exist counts as empty, so leaving a blank memo creates no record.
    // Emptying one that does exist is a change and is written.
    if (s ? s->Synthese == texte : texte.isEmpty())
        return;
    Ecrit([&] {
        // Owns a new synthesis until it is handed to Add, so an error before that point does not
        // leak it. cible keeps the plain address, which the code below still uses after release.
        std::unique_ptr<TSyntheseClasse> nouvelle;
        TSyntheseClasse *cible = s;
        if (!cible) {
            nouvelle = std::make_unique<TSyntheseClasse>();
            nouvelle->CodeClasse = m_eleve->CLASSE_CODE;
            nouvelle->SousClasse = m_eleve->SOUS_CLASSE;
            nouvelle->DateConseil = m_conseil->DATE_CONSEIL;
            cible = nouvelle.get();
        }
        const QString avant = cible->Synthese;
        cible->Synthese = texte;
        syntheses->Add(nouvelle ? nouvelle.release() : cible);
        try {
            syntheses->Save();
        } catch (...) {
            cible->Synthese = avant;
            throw;
        }
    });
}

// Saves every memo that may hold unsaved text. It runs before a change of council or pupil, a
// dialog or a closing, which can come while a memo still has the focus. A failed write sets
// m_conseil to null, hence the test before each further step.
void TFrmConseildeClasse::EnregistreMemos()
{
    if (!m_conseil)
        return;
    memoSyntheseExit();
    if (m_conseil)
        memSyntheseClasseExit();
    for (QFrame *panneau : std::as_const(m_panneauxRemediations))
        for (QPlainTextEdit *memo : panneau->findChildren<QPlainTextEdit *>())
            if (m_conseil)
                MemoRemediationExit(memo);
}

// Runs one write and tells whether it succeeded. On an Exception it shows the message, releases
// the pupil's councils and clears m_conseil, so after false the caller must not use a council
// pointer it still holds. Other kinds of exception pass through.
bool TFrmConseildeClasse::Ecrit(const std::function<void()> &ecriture)
{
    try {
        ecriture();
        return true;
    } catch (const Exception &e) {
        ShowError(QStringLiteral("Le conseil de classe n'a pas pu être enregistré : ") + e.Message());
    }
    // What is shown again is what is stored.
    if (m_eleve)
        m_eleve->ReleaseConseilsClasse();
    // Queued because the caller may still be working on the panels: EnregistreMemos, for one, can
    // be looping over the list that RefreshEleve clears. Being tied to this object, the call is
    // dropped if the window is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { RefreshEleve(); }, Qt::QueuedConnection);
    m_conseil = nullptr;
    return false;
}

void TFrmConseildeClasse::btnNewConseilClick()
{
    if (!m_ecole)
        return;
    EnregistreMemos();
    TFrmAjoutConseilClasse dialogue(this);
    dialogue.Init(m_ecole, m_eleve, Clock::Today(), false, m_classe);
    // A failed creation releases the pupil's councils.
    m_conseil = nullptr;
    const bool ok = ShowModal(dialogue) == QDialog::Accepted;
    // The new council's date becomes the remembered one, so the rebuild can select it. After a
    // cancel the former date stays in place.
    if (ok && m_eleve)
        m_dateConseil = dialogue.GetDate();
    RefreshEleve();
}

// Uses the same dialog as the creation, opened on the current council's date with its flag set to
// true.
void TFrmConseildeClasse::mnuSuppressionConseilClick()
{
    if (!m_ecole || !m_conseil)
        return;
    EnregistreMemos();
    if (!m_conseil)
        return;
    TFrmAjoutConseilClasse dialogue(this);
    dialogue.Init(m_ecole, m_eleve, m_conseil->DATE_CONSEIL, true, m_classe);
    // Cleared before the dialog runs, so that a memo losing the focus meanwhile writes nothing to
    // a council that may be going away.
    m_conseil = nullptr;
    ShowModal(dialogue);
    RefreshEleve();
}

void TFrmConseildeClasse::Button1Click()
{
    const int index = cbConseils->currentIndex();
    if (!m_conseil || !m_eleve || index < 1 || cbConseils->count() < 2)
        return;
    // The entry just above in the combo is the council to merge with, which is why index 0 was
    // turned away.
    auto *precedent = reinterpret_cast<TConseilClasse *>(cbConseils->itemData(index - 1).value<quintptr>());
    if (!precedent)
        return;
    if (!AskConfirmation(QStringLiteral("Voulez-vous fusionner le conseil de classe du ") +
                         FormatDateShort(m_conseil->DATE_CONSEIL) +
                         QStringLiteral(" avec le conseil de classe précédent du ") +
                         FormatDateShort(precedent->DATE_CONSEIL) + QStringLiteral(" ?")))
        return;
    // Saved once the user has agreed and before the merge, so that the merge works on the text as
    // it was last typed.
    EnregistreMemos();
    // A failed save has released the councils, precedent among them, so the merge must not go on.
    if (!m_conseil)
        return;
    TConseilClasse *garde = m_conseil;
    Ecrit([&] { m_eleve->GetConseilsClasse()->FusionneConseils(precedent, garde); });
    // Reloads after success and failure alike, as the combo still lists the councils from before
    // the merge.
    m_eleve->ReleaseConseilsClasse();
    RefreshEleve();
}

// Handles both halves of printing: the first function offers the reports for the current council,
// the second prints the one chosen. Each tests the council again, since it may have changed
// between the two messages.
void TFrmConseildeClasse::Imprime(QEvent *event)
{
    RouteImpression(
        event,
        [this] {
            if (!m_conseil) {
                ShowMessage(QStringLiteral("Veuillez choisir un conseil de classe"));
                return;
            }
            TPrintOfferMessage offre;
            // The order matters: the second function takes index 0 for the competences not
            // acquired and any other index for the minutes.
            offre.Reports = {QStringLiteral("Récapitulatif des compétences non acquises"),
                             QStringLiteral("Procès verbal du conseil de classe du ") +
                                 FormatDateFull(m_conseil->DATE_CONSEIL)};
            offre.ChooseClasses = true;
            offre.SelectedId = m_eleve ? m_eleve->ELEVE_ID : 0;
            offre.Sender = this;
            SendToAllWindows(offre);
        },
        [this](const TPrintChoiceMessage &choix) {
            if (!m_conseil || !m_ecole) {
                ShowMessage(QStringLiteral("Veuillez choisir un conseil de classe"));
                return;
            }
            QList<int> ids;
            // The pupils ticked in the class list win; the plain selection serves only when that
            // list is empty.
            for (const QString &id : choix.ClassStudents.isEmpty() ? choix.Students : choix.ClassStudents)
                ids << id.toInt();
            try {
                if (choix.ReportIndex == 0)
                    PrintCompetencesNonAcquises(*m_ecole, m_conseil->DATE_CONSEIL, ids, this,
                                                m_eleve ? m_eleve->ELEVE_ID : 0);
                else
                    PrintProcesVerbal(*m_ecole, m_dateConseil, ids, m_eleve ? m_eleve->ELEVE_ID : 0, this);
            } catch (const Exception &e) {
                ShowError(e.Message());
            }
        });
}

// Follows what happens in the rest of the program. Events that are not window messages go to the
// base class, as do messages not listed here.
void TFrmConseildeClasse::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QDialog::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        // The memos still belong to the former pupil, so they are saved before m_eleve changes.
        EnregistreMemos();
        m_eleve = m->WParamAs<TEleve>();
        // The class sent with the message comes first, then the pupil's own. If there is neither,
        // the previous class stays.
        if (m->LParamAs<TClasse>())
            m_classe = m->LParamAs<TClasse>();
        else if (m_eleve)
            m_classe = m_eleve->Classe;
        RefreshEleve();
        break;
    case MSG_CLASSE_SELECTIONNEE:
        EnregistreMemos();
        // A class without a pupil empties the window, but the class is kept for the dialog that
        // creates a council.
        m_eleve = nullptr;
        m_classe = m->LParamAs<TClasse>();
        RefreshEleve();
        break;
    case MSG_SYNCHRONISATION_TERMINEE:
        // Typed text is saved before the councils are released, then everything is read again
        // because the synchronisation may have changed what is stored.
        EnregistreMemos();
        m_conseil = nullptr;
        if (m_eleve)
            m_eleve->ReleaseConseilsClasse();
        RefreshEleve();
        break;
    case MSG_ANNEE_CHANGEE:
        // The pupils shown were the old year's.
        m_conseil = nullptr;
        m_eleve = nullptr;
        m_classe = nullptr;
        if (TFrmMain *main = TFrmMain::Instance())
            m_ecole = main->Ecole();
        RefreshEleve();
        break;
    case MSG_IMPRESSION:
    case MSG_CHOIX_IMPRESSION:
        Imprime(event);
        break;
    default:
        QDialog::customEvent(event);
        break;
    }
}

// Saves a memo as the focus leaves it. The event still goes on to the base class, so the editor
// handles its own loss of focus as usual.
bool TFrmConseildeClasse::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (watched == memoSynthese || watched == memoCommunication)
            memoSyntheseExit();
        else if (watched == memSyntheseClasse)
            memSyntheseClasseExit();
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(watched);
                 memo && memo->objectName() == QLatin1String("memRemediation"))
            MemoRemediationExit(memo);
    }
    return QDialog::eventFilter(watched, event);
}

void TFrmConseildeClasse::closeEvent(QCloseEvent *event)
{
    // Closing may also lead to done, which saves again; that second pass finds the texts unchanged
    // and writes nothing.
    EnregistreMemos();
    QDialog::closeEvent(event);
}

// Accepting and rejecting both end here, so memos are saved whichever way the dialog is left.
void TFrmConseildeClasse::done(int r)
{
    EnregistreMemos();
    QDialog::done(r);
}

// Opens the tutor's modal window on the selected pupil, or warns and stops if there is none.
void btnConseilClasseTitulaireClick(TFrmMain &main)
{
    TEleve *eleve = main.EleveSelectionne();
    if (!eleve) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un élève au préalable."));
        return;
    }
    TFrmConseildeClasse fenetre(&main);
    fenetre.Init(main.Ecole(), eleve, DateConseilTitulaire(), true);
    // The window is handed the same selection message it would get when docked. sendEvent delivers
    // it before returning, so a message on the stack is enough.
    TWindowMessage selection(MSG_ELEVE_SELECTIONNE, TWindowMessage::FromPointer(eleve),
                             TWindowMessage::FromPointer(eleve->Classe));
    QCoreApplication::sendEvent(&fenetre, &selection);
    ShowModal(fenetre);
    // Read after the modal run, so that the council chosen last is the one offered at the next
    // opening.
    SetDateConseilTitulaire(fenetre.DateMemorisee());
}

void InstallConseildeClasseCommands()
{
    TModuleCommand docke;
    // The module number is the position of the name in the list, and would be -1 if the name were
    // not in it.
    docke.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    docke.ObjectName = QStringLiteral("btnConseilClasse2");
    docke.Caption = QStringLiteral("Conseil de classe");
    docke.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmConseildeClasse(parent); }, 0))
            return;
        // The docked form is fetched back and its type checked, so Init is not called on a form of
        // another kind.
        auto *form = dynamic_cast<TFrmConseildeClasse *>(main.DockedForm());
        if (!form)
            return;
        // The docked window starts without a pupil and receives one through customEvent. Init has
        // to come before ReplaySelection, as it would wipe a pupil received earlier.
        form->Init(main.Ecole(), nullptr, TDateTime(), false);
        form->show();
        main.ReplaySelection();
    };
    RegisterModuleCommand(std::move(docke));

    TModuleCommand titulaire;
    titulaire.Module = kModuleProfesseur;
    titulaire.ObjectName = QStringLiteral("btnConseilClasseTitulaire");
    titulaire.Caption = QStringLiteral("Aperçu du conseil de classe");
    titulaire.Action = &btnConseilClasseTitulaireClick;
    RegisterModuleCommand(std::move(titulaire));
}
