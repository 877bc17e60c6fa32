/*
 * Runs the nine-page wizard in which an organiser drafts a school outing, or reopens an existing
 * one, and sends it for validation. ConstruitPages builds the widgets and hangs the checks on the
 * pages' OnShow and OnCanHide hooks; Initialise must follow, since it supplies the school, the
 * organiser and the lists. ChargeActivite copies a stored outing into the boxes, which then hold
 * the working state until MontreFin lists what is missing or shows the summary, and Terminer
 * writes outing and pupil rows in one transaction. m_chargeeId ties these steps together: 0 means
 * a new outing, a positive id the one being changed. The two pupil trees depend on each other,
 * because leaving the participants page rebuilds the study tree from the pupils who stay behind.
 */
#include "childcare/ui/Frm_AssistantActivite.h"

#include "childcare/ResumeActivite.h"

#include "childcare/Class_Activite.h"
#include "childcare/Class_ActiviteEleve.h"
#include "childcare/RegleAssistantActivite.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextLists.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Class_TypePersonnel.h"
#include "model/school/Class_User.h"
#include "model/school/Classe_Matieres.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

namespace {

// One text with three uses: the caption of the two radio buttons, the value LieuChange puts in the
// place boxes for saving, and the value the dates page compares with to choose between "L'école"
// and "Autre". Outings stored with another wording would reopen as "Autre".
const QString kAsaEcole = QStringLiteral("L'école");
// Set on the pupil nodes alone, in column 0. A class node carries no such data, so reading it
// there would give 0, the value CocheEleve takes as "every pupil".
constexpr int kAsaRoleEleve = Qt::UserRole + 1;

// Returns the widget with its own type, so creation, naming and assignment to a member fit in one
// expression.
template <class W> W *AsaNomme(W *w, const char *nom)
{
    w->setObjectName(QString::fromLatin1(nom));
    return w;
}

// The box has no parent yet; it gets one, and with it an owner, when its layout is installed on a
// page. The length limit also cuts text set by the program, not just typed text.
QLineEdit *AsaEdit(const char *nom, int longueur)
{
    auto *e = AsaNomme(new QLineEdit, nom);
    e->setMaxLength(longueur);
    return e;
}

// QPlainTextEdit has no maximum length of its own, so the limit is applied after each change: a
// paste that brings the text to 300 characters leaves the first 255.
QPlainTextEdit *AsaMemo(const char *nom)
{
    auto *m = AsaNomme(new QPlainTextEdit, nom);
    // 255 characters at most, however the text comes.
    QObject::connect(m, &QPlainTextEdit::textChanged, m, [m] {
        if (m->toPlainText().size() > 255) {
            // Without the blocker setPlainText would emit textChanged again from inside its own
            // handler. Replacing the text also sends the cursor to the start, hence the move to
            // the end so that typing goes on where it was.
            const QSignalBlocker b(m);
            m->setPlainText(m->toPlainText().left(255));
            m->moveCursor(QTextCursor::End);
        }
    });
    return m;
}

// Editable because the chosen value is stored as plain text and may be a name or course that the
// list does not offer. NoInsert keeps such typed text from becoming an entry when Enter is
// pressed.
QComboBox *AsaCombo(const char *nom)
{
    auto *c = AsaNomme(new QComboBox, nom);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    return c;
}

// The red flash of a box that refuses, also for a box that is not empty.
void AsaFlash(QWidget *boite)
{
    // The installed pause is read by swapping in an empty one and putting the old one straight
    // back. With none installed the box goes from red to its final colour at once.
    BlinkPause pause = SetBlinkPause({});
    SetBlinkPause(pause);
    SetControlColour(boite, QColor(Qt::red));
    if (pause)
        pause(boite, 250);
    // The box ends in the required colour whatever it had before, so this is meant for boxes that
    // went through Obligatoire, as the callers' boxes did.
    SetControlColour(boite, RequiredColour());
    boite->setFocus(Qt::OtherFocusReason);
}

// The earliest day an outing may be dated when it is entered here; DatesChange raises earlier
// choices to it. It comes from Clock, like the other uses of today's date in the wizard.
QDate AsaDemain()
{
    return Clock::Today().ToDate().addDays(1);
}

// Name, then first name. The organiser and supervisor lists share this form, and a supervisor is
// stored as the text shown, so a change of format would stop stored names from matching their
// entries.
QString AsaNomComplet(const TProfesseur *p)
{
    return QString(p->NOM + QLatin1Char(' ') + p->PRENOM).trimmed();
}

// A zero time counts as "not given" and shows as nothing. Midnight has the same value, so a stored
// 00:00 also comes back as empty boxes.
QString AsaHeureTexte(TDateTime t)
{
    return t.Value() == 0 ? QString() : FormatTimeShort(t);
}

// Text that cannot be read as a time gives 0, that is midnight, rather than an error; the callers
// add the result to a date as a fraction of a day.
TDateTime AsaLitHeure(const QString &h, const QString &m)
{
    return StrToTimeDefault(h + QLatin1Char(':') + m, TDateTime(0));
}

// Picks the list entry when the text is one of them, otherwise shows the text as typed. A stored
// supervisor who is no longer offered, or a course since renamed, therefore stays visible and is
// saved back unchanged.
void AsaMetCombo(QComboBox *c, const QString &texte)
{
    const int i = c->findText(texte);
    if (i >= 0)
        c->setCurrentIndex(i);
    else
        c->setEditText(texte);
    // Whichever branch ran, the box must end up showing exactly the wanted text, because that text
    // is what gets saved.
    if (c->currentText() != texte)
        c->setEditText(texte);
}

QString AsaMontantTexte(Currency c)
{
    return FloatToStr(c.ToDouble());
}

// Words the period for the supervisor conflict warning, which continues with the organiser's name.
// The form over several days is long, so it ends its line and the name starts the next one.
QString AsaPeriode(const TActivite &a)
{
    const TDateTime fin = a.GetDateFin();
    // The whole part of a TDateTime is the day and the fraction the time, so floor compares days
    // only. A return at 16:00 on the departure day is not later; a return at 01:00 on the next day
    // is.
    if (std::floor(fin.Value()) > std::floor(a.DATE_DEPART.Value()))
        return QStringLiteral("du ") + FormatDateFull(a.DATE_DEPART) + QStringLiteral(" à ") +
               FormatTimeShort(a.HEURE_DEPART) + QStringLiteral(" au ") + FormatDateFull(fin) + QStringLiteral(" à ") +
               FormatTimeShort(a.HEURE_RETOUR) + QLatin1Char('\n');
    return QStringLiteral("le ") + FormatDateFull(a.DATE_DEPART) + QStringLiteral(" de ") +
           FormatTimeShort(a.HEURE_DEPART) + QStringLiteral(" à ") + FormatTimeShort(a.HEURE_RETOUR);
}

// The order is part of the stored data: CodeTransport saves the position plus one, so "Car privé",
// second here, is saved as 2. An entry inserted in the middle would change the meaning of the
// outings already stored; RempliResume has a list in the same order.
const char *const kAsaTransports[] = {"Car scolaire", "Car privé", "Autres...", "À pied", "Bus", "Train", "Tram",
                                      "Métro"};

} // namespace

TFrmAssistantActivite::TFrmAssistantActivite(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAssistantActivite"));
    setWindowTitle(QStringLiteral("Assistant de rédaction d'activité scolaire"));
    resize(760, 560);
    // The pages exist from here on, but without a school: the trees and lists stay empty until
    // Initialise is called, which has to happen before the dialog is shown.
    ConstruitPages();
}

TFrmAssistantActivite::~TFrmAssistantActivite() = default;

// Marks a box as required in three ways: the colour for the user, the "obligatoire" property on
// the widget, and an entry in m_obligatoires. The list holds plain pointers; the boxes belong to
// their pages. Nothing is refused here; the checks are in the page hooks and in MontreFin.
QWidget *TFrmAssistantActivite::Obligatoire(QWidget *boite)
{
    SetControlColour(boite, RequiredColour());
    boite->setProperty("obligatoire", true);
    m_obligatoires << boite;
    return boite;
}

// Builds all nine pages once, in route order. A page's OnShow prepares it from the state left by
// the others, and OnCanHide may return false to keep the user on it; its argument is true when
// moving forward, so several checks let the user go back with unfinished input.
void TFrmAssistantActivite::ConstruitPages()
{
    auto *racine = new QVBoxLayout(this);
    Pages = AsaNomme(new TWizardPages(this), "Pages");
    Pages->FinishAlwaysVisible = true;
    racine->addWidget(Pages);

    // 1. Welcome.
    TWizardPage *p1 = Pages->AddPage(QStringLiteral("wmAccueil"),
                                     QStringLiteral("Formulaire de demande d'organisation d'une activité scolaire"),
                                     QString());
    auto *l1 = new QVBoxLayout(p1);
    rbModifier = AsaNomme(new QRadioButton(QStringLiteral("Je souhaite modifier l'activité suivante :")), "rbModifier");
    cmbActivite = AsaNomme(new QComboBox, "cmbActivite");
    Obligatoire(cmbActivite);
    rbNouvelle = AsaNomme(new QRadioButton(QStringLiteral("Je souhaite créer une nouvelle activité")), "rbNouvelle");
    l1->addWidget(rbModifier);
    l1->addWidget(cmbActivite);
    l1->addWidget(rbNouvelle);
    l1->addStretch();
    auto *echantillon = AsaNomme(new QLineEdit, "edtEchantillon");
    echantillon->setReadOnly(true);
    echantillon->setMaximumWidth(40);
    SetControlColour(echantillon, RequiredColour());
    auto *ligneEch = new QHBoxLayout;
    ligneEch->addWidget(echantillon);
    ligneEch->addWidget(new QLabel(QStringLiteral(": Informations obligatoires")));
    ligneEch->addStretch();
    l1->addLayout(ligneEch);
    // toggled also fires on the button that is switched off, so both handlers act only for the one
    // switched on; otherwise a single click would reset the pages twice.
    connect(rbModifier, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        cmbActivite->setVisible(true);
        cmbActivite->setCurrentIndex(-1);
        Reinitialise();
        // -2 matches no index, not even the -1 of an empty choice, so the next entry chosen is
        // sure to be loaded when the page is left.
        m_dernierIndex = -2;
    });
    connect(rbNouvelle, &QRadioButton::toggled, this, [this](bool on) {
        if (!on)
            return;
        cmbActivite->setVisible(false);
        cmbActivite->setCurrentIndex(-1);
        Reinitialise();
        CocheEleve(tvParticipants, 0, false);
        CocheEleve(tvEtude, 0, false);
        m_dernierIndex = -2;
        // From here the later steps treat the request as new: the name is checked for duplicates,
        // the organiser is filled in, and Terminer creates a record instead of changing one.
        m_chargeeId = 0;
    });
    // activated comes from the user's own choice and not from setCurrentIndex, so Initialise can
    // preselect an entry without emptying anything. The record itself is not read here but in
    // OnCanHide below.
    connect(cmbActivite, &QComboBox::activated, this, [this] {
        Reinitialise();
        CocheEleve(tvParticipants, 0, false);
        CocheEleve(tvEtude, 0, false);
    });
    p1->OnCanHide = [this](bool suivant) {
        if (suivant && rbModifier->isChecked() && cmbActivite->currentIndex() < 0) {
            AsaFlash(cmbActivite);
            return false;
        }
        // Loading is tied to a change of index. After entry 2 was loaded, going back to this page
        // and on again finds 2 in m_dernierIndex and leaves alone what was typed meanwhile.
        if (rbModifier->isChecked() && cmbActivite->currentIndex() >= 0 &&
            cmbActivite->currentIndex() != m_dernierIndex)
            ChargeActivite();
        return true;
    };

    // 2. Place.
    TWizardPage *p2 = Pages->AddPage(QStringLiteral("wmPageLieu"), QStringLiteral("Informations principales"), QString());
    auto *f2 = new QFormLayout(p2);
    edtNom = AsaEdit("edtNom", 50);
    edtRue = AsaEdit("edtRue", 40);
    edtNumero = AsaEdit("edtNumero", 4);
    edtBoite = AsaEdit("edtBoite", 5);
    edtCodePostal = AsaEdit("edtCodePostal", 10);
    edtLocalite = AsaEdit("edtLocalite", 35);
    edtPays = AsaEdit("edtPays", 35);
    edtTelephone = AsaEdit("edtTelephone", 20);
    edtMail = AsaEdit("edtMail", 60);
    for (QWidget *w : {static_cast<QWidget *>(edtNom), static_cast<QWidget *>(edtRue),
                       static_cast<QWidget *>(edtLocalite), static_cast<QWidget *>(edtCodePostal),
                       static_cast<QWidget *>(edtTelephone)})
        Obligatoire(w);
    f2->addRow(QStringLiteral("Libellé :"), edtNom);
    f2->addRow(QStringLiteral("Rue :"), edtRue);
    f2->addRow(QStringLiteral("Numéro :"), edtNumero);
    f2->addRow(QStringLiteral("Boîte :"), edtBoite);
    f2->addRow(QStringLiteral("Code postal :"), edtCodePostal);
    f2->addRow(QStringLiteral("Localité :"), edtLocalite);
    f2->addRow(QStringLiteral("Pays :"), edtPays);
    f2->addRow(QStringLiteral("Téléphone :"), edtTelephone);
    f2->addRow(QStringLiteral("Courriel :"), edtMail);
    // The name is checked only for a new outing and only on the way forward. The comparison is
    // exact, case included. It matters beyond tidiness: ChargeActivite finds an outing by its
    // name, so two of the same name could not be told apart there.
    p2->OnCanHide = [this](bool suivant) {
        if (!suivant || m_chargeeId > 0 || !m_ecole)
            return true;
        if (edtNom->text().isEmpty()) {
            AsaFlash(edtNom);
            return false;
        }
        TAllActivite *acts = m_ecole->GetAllActivite();
        for (int i = 0; i < acts->Count(); ++i)
            if (acts->GetItem(i)->NOM_ACTIVITE == edtNom->text()) {
                AsaFlash(edtNom);
                ShowWarning(QStringLiteral("Le nom de l'activitée existe déja !"));
                edtNom->setFocus();
                return false;
            }
        return true;
    };

    // 3. Dates and times.
    TWizardPage *p3 = Pages->AddPage(QStringLiteral("wmPageDatesEtHeures"), QStringLiteral("Informations principales"),
                                     QString());
    auto *g3 = new QGridLayout(p3);
    rbUneJournee = AsaNomme(new QRadioButton(QStringLiteral("Extra-muros (une journée ou moins)")), "rbUneJournee");
    rbPlusieursJours = AsaNomme(new QRadioButton(QStringLiteral("Extra-muros (plusieurs journées)")), "rbPlusieursJours");
    rbEcole = AsaNomme(new QRadioButton(QStringLiteral("Activité au sein de l'établissement")), "rbEcole");
    auto *genres = new QButtonGroup(p3);
    genres->addButton(rbUneJournee);
    genres->addButton(rbPlusieursJours);
    genres->addButton(rbEcole);
    g3->addWidget(rbUneJournee, 0, 0, 1, 4);
    g3->addWidget(rbPlusieursJours, 1, 0, 1, 4);
    g3->addWidget(rbEcole, 2, 0, 1, 4);
    dtpDepart = AsaNomme(new QDateEdit, "dtpDepart");
    dtpRetour = AsaNomme(new QDateEdit, "dtpRetour");
    for (QDateEdit *d : {dtpDepart, dtpRetour}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    }
    // Accepts an empty box and any two digits, so 99 still passes here. The limits on hours and
    // minutes are checked when the page is left, by PeutQuitterDates.
    auto *heure = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), this);
    edtHeureDepart = AsaEdit("edtHeureDepart", 2);
    edtMinuteDepart = AsaEdit("edtMinuteDepart", 2);
    edtHeureRetour = AsaEdit("edtHeureRetour", 2);
    edtMinuteRetour = AsaEdit("edtMinuteRetour", 2);
    for (QLineEdit *e : {edtHeureDepart, edtMinuteDepart, edtHeureRetour, edtMinuteRetour}) {
        e->setValidator(heure);
        e->setMaximumWidth(40);
        Obligatoire(e);
    }
    g3->addWidget(new QLabel(QStringLiteral("Date de départ :")), 3, 0);
    g3->addWidget(dtpDepart, 3, 1);
    g3->addWidget(new QLabel(QStringLiteral("Heure de départ :")), 3, 2);
    auto *hd = new QHBoxLayout;
    hd->addWidget(edtHeureDepart);
    hd->addWidget(new QLabel(QStringLiteral(":")));
    hd->addWidget(edtMinuteDepart);
    g3->addLayout(hd, 3, 3);
    g3->addWidget(new QLabel(QStringLiteral("Date de retour :")), 4, 0);
    g3->addWidget(dtpRetour, 4, 1);
    g3->addWidget(new QLabel(QStringLiteral("Heure de retour :")), 4, 2);
    auto *hr = new QHBoxLayout;
    hr->addWidget(edtHeureRetour);
    hr->addWidget(new QLabel(QStringLiteral(":")));
    hr->addWidget(edtMinuteRetour);
    g3->addLayout(hr, 4, 3);
    rbDepartEcole = AsaNomme(new QRadioButton(kAsaEcole), "rbDepartEcole");
    rbDepartAutre = AsaNomme(new QRadioButton(QStringLiteral("Autre")), "rbDepartAutre");
    rbRetourEcole = AsaNomme(new QRadioButton(kAsaEcole), "rbRetourEcole");
    rbRetourAutre = AsaNomme(new QRadioButton(QStringLiteral("Autre")), "rbRetourAutre");
    auto *gDepart = new QButtonGroup(p3);
    gDepart->addButton(rbDepartEcole);
    gDepart->addButton(rbDepartAutre);
    auto *gRetour = new QButtonGroup(p3);
    gRetour->addButton(rbRetourEcole);
    gRetour->addButton(rbRetourAutre);
    edtLieuDepart = AsaEdit("edtLieuDepart", 50);
    edtLieuRetour = AsaEdit("edtLieuRetour", 50);
    Obligatoire(edtLieuDepart);
    Obligatoire(edtLieuRetour);
    g3->addWidget(new QLabel(QStringLiteral("Lieu de départ :")), 5, 0);
    g3->addWidget(rbDepartEcole, 5, 1);
    g3->addWidget(rbDepartAutre, 5, 2);
    g3->addWidget(edtLieuDepart, 5, 3);
    g3->addWidget(new QLabel(QStringLiteral("Lieu de retour :")), 6, 0);
    g3->addWidget(rbRetourEcole, 6, 1);
    g3->addWidget(rbRetourAutre, 6, 2);
    g3->addWidget(edtLieuRetour, 6, 3);
    lblNoteDates = AsaNomme(new QLabel, "lblNoteDates");
    lblNoteDates->setWordWrap(true);
    g3->addWidget(lblNoteDates, 7, 0, 1, 4);
    g3->setRowStretch(8, 1);
    for (QRadioButton *r : {rbUneJournee, rbPlusieursJours, rbEcole})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                GenreChange();
        });
    connect(dtpDepart, &QDateEdit::dateChanged, this, [this] { DatesChange(true); });
    connect(dtpRetour, &QDateEdit::dateChanged, this, [this] { DatesChange(false); });
    // The two buttons of a group exclude each other, so the "L'école" button toggles whichever of
    // them is clicked; listening to it alone covers both directions and runs LieuChange once.
    connect(rbDepartEcole, &QRadioButton::toggled, this, [this] { LieuChange(true); });
    connect(rbRetourEcole, &QRadioButton::toggled, this, [this] { LieuChange(false); });
    // ChargeActivite writes the stored places into the boxes without touching the radio buttons,
    // so the buttons are brought into line here. A stored "Gare" selects "Autre", which runs
    // LieuChange; the text differs from "L'école", so it is kept and its box appears.
    p3->OnShow = [this](bool) {
        m_incomplet = false;
        if (edtLieuDepart->text() != kAsaEcole)
            rbDepartAutre->setChecked(true);
        if (edtLieuRetour->text() != kAsaEcole)
            rbRetourAutre->setChecked(true);
    };
    // Normalising comes first so that the check sees the times in the form in which they will be
    // saved. Both directions are checked: times out of range also block the way back.
    p3->OnCanHide = [this](bool) {
        NormaliseHeures();
        return PeutQuitterDates();
    };

    // 4. Interest and courses.
    TWizardPage *p4 = Pages->AddPage(QStringLiteral("wmPageDescriptionEtInteret"),
                                     QStringLiteral("Informations associées à l'activité parascolaire"), QString());
    auto *l4 = new QVBoxLayout(p4);
    memObjectifs = AsaMemo("memObjectifs");
    Obligatoire(memObjectifs);
    memDescription = AsaMemo("memDescription");
    l4->addWidget(new QLabel(QStringLiteral("Objectif(s) de l’activité :")));
    l4->addWidget(memObjectifs);
    l4->addWidget(new QLabel(QStringLiteral("Description du lieu :")));
    l4->addWidget(memDescription);
    l4->addWidget(new QLabel(QStringLiteral("Cours concernés :")));
    static const char *const nomsCours[] = {"cmbCours1", "cmbCours2", "cmbCours3", "cmbCours4", "cmbCours5"};
    for (int i = 0; i < 5; ++i) {
        cmbCours[i] = AsaCombo(nomsCours[i]);
        Obligatoire(cmbCours[i]);
        l4->addWidget(cmbCours[i]);
    }
    btnAjouterCours = AsaNomme(new QPushButton(QStringLiteral("+ Ajouter un cours")), "btnAjouterCours");
    btnEnleverCours = AsaNomme(new QPushButton(QStringLiteral("Enlever cour concerné")), "btnEnleverCours");
    auto *lc = new QHBoxLayout;
    lc->addWidget(btnAjouterCours);
    lc->addWidget(btnEnleverCours);
    lc->addStretch();
    l4->addLayout(lc);
    connect(btnAjouterCours, &QPushButton::clicked, this,
            [this] { AjouteCase(cmbCours, btnAjouterCours, btnEnleverCours); });
    connect(btnEnleverCours, &QPushButton::clicked, this,
            [this] { EnleveCase(cmbCours, btnAjouterCours, btnEnleverCours); });

    // 5 and 6. Pupils.
    auto pageEleves = [this](const char *nom, const char *titre, QTreeWidget *&arbre, QLabel *&compteur,
                             const char *nomArbre, const char *nomCompteur) {
        TWizardPage *p = Pages->AddPage(QString::fromLatin1(nom), QString::fromUtf8(titre), QString());
        auto *l = new QVBoxLayout(p);
        arbre = AsaNomme(new QTreeWidget, nomArbre);
        arbre->setColumnCount(2);
        arbre->setHeaderLabels({QStringLiteral("Classe - Nom de l'élève"), QStringLiteral("Nombre d'élève")});
        arbre->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        compteur = AsaNomme(new QLabel(QStringLiteral("0 élève")), nomCompteur);
        l->addWidget(arbre);
        l->addWidget(compteur);
        QTreeWidget *a = arbre;
        // Only a tick made by the user goes on to ArbreChange. Column 1 holds the counts the
        // program writes itself, and m_majArbre is raised while the code fills or ticks a tree.
        connect(a, &QTreeWidget::itemChanged, this, [this, a](QTreeWidgetItem *item, int colonne) {
            if (colonne == 0 && !m_majArbre)
                ArbreChange(a, item);
        });
        return p;
    };
    TWizardPage *p5 = pageEleves("wmPageElevesActivite", "Les élèves concernés par l'activité parascolaire",
                                 tvParticipants, lblNbParticipants, "tvParticipants", "lblNbParticipants");
    btnTous = AsaNomme(new QPushButton(QStringLiteral("Tous sélectionner")), "btnTous");
    btnAucun = AsaNomme(new QPushButton(QStringLiteral("Ne rien sélectionner")), "btnAucun");
    auto *lb = new QHBoxLayout;
    lb->addWidget(btnTous);
    lb->addWidget(btnAucun);
    lb->addStretch();
    static_cast<QVBoxLayout *>(p5->layout())->addLayout(lb);
    connect(btnTous, &QPushButton::clicked, this, [this] { CocheEleve(tvParticipants, 0, true); });
    connect(btnAucun, &QPushButton::clicked, this, [this] { CocheEleve(tvParticipants, 0, false); });
    // Going back skips the conflict check but still rebuilds the study tree, so that it never
    // offers a pupil who has just been ticked as a participant. When the check refuses, the study
    // tree is left as it was.
    p5->OnCanHide = [this](bool suivant) {
        if (suivant && !PeutQuitterParticipants())
            return false;
        QuitteParticipants();
        return true;
    };
    TWizardPage *p6 = pageEleves("wmPageElevesEtude", "Les élèves présent à l'étude pendant l'activité parascolaire",
                                 tvEtude, lblNbEtude, "tvEtude", "lblNbEtude");
    p6->OnShow = [this](bool) { MontreEtude(); };
    // The ticks are kept aside because QuitteParticipants builds the study tree anew if the user
    // goes back and changes the participants; MontreEtude puts them back.
    p6->OnCanHide = [this](bool) {
        m_etudesMemorisees = ElevesCoches(tvEtude);
        return true;
    };

    // 7. Organiser and supervisors.
    TWizardPage *p7 = Pages->AddPage(QStringLiteral("wmPageCoursEtPersonnesConcernes"),
                                     QStringLiteral("Cours et personnes concernés"), QString());
    auto *l7 = new QVBoxLayout(p7);
    cmbOrganisateur = AsaCombo("cmbOrganisateur");
    Obligatoire(cmbOrganisateur);
    auto *pnlOrganisateur = new QWidget;
    auto *lo = new QHBoxLayout(pnlOrganisateur);
    lo->setContentsMargins(0, 0, 0, 0);
    lo->addWidget(cmbOrganisateur);
    // The organiser is shown but cannot be changed by hand: the surrounding panel is disabled, and
    // the box is filled from the loaded outing or from the person who drafts.
    pnlOrganisateur->setEnabled(false);
    l7->addWidget(new QLabel(QStringLiteral("Organisateur :")));
    l7->addWidget(pnlOrganisateur);
    l7->addWidget(new QLabel(QStringLiteral("Encadrement :")));
    static const char *const nomsEnc[] = {"cmbEncadrant1", "cmbEncadrant2", "cmbEncadrant3", "cmbEncadrant4",
                                          "cmbEncadrant5"};
    for (int i = 0; i < 5; ++i) {
        cmbEncadrant[i] = AsaCombo(nomsEnc[i]);
        Obligatoire(cmbEncadrant[i]);
        l7->addWidget(cmbEncadrant[i]);
        // Works because AsaCombo made the box editable; lineEdit() is null for a combo that is
        // not. The test waits until the entry is finished, since a half-typed name could equal
        // another one by accident.
        connect(cmbEncadrant[i]->lineEdit(), &QLineEdit::editingFinished, this, [this, i] { EncadrantQuitte(i); });
    }
    btnAjouterEncadrant = AsaNomme(new QPushButton(QStringLiteral("+ Ajouter un encadrement")), "btnAjouterEncadrant");
    btnEnleverEncadrant = AsaNomme(new QPushButton(QStringLiteral("Enlever encadrement")), "btnEnleverEncadrant");
    auto *le = new QHBoxLayout;
    le->addWidget(btnAjouterEncadrant);
    le->addWidget(btnEnleverEncadrant);
    le->addStretch();
    l7->addLayout(le);
    // A further box may satisfy the staffing rule and a removed one may break it, so the notice is
    // worked out again after both.
    connect(btnAjouterEncadrant, &QPushButton::clicked, this, [this] {
        AjouteCase(cmbEncadrant, btnAjouterEncadrant, btnEnleverEncadrant);
        ControleEncadrement();
    });
    connect(btnEnleverEncadrant, &QPushButton::clicked, this, [this] {
        EnleveCase(cmbEncadrant, btnAjouterEncadrant, btnEnleverEncadrant);
        ControleEncadrement();
    });
    pnlNormes = AsaNomme(new QLabel(QStringLiteral(
                             "Normes d'encadrement : \nIl faut obligatoirement deux accompagnateurs par groupe allant "
                             "jusqu’à 25 élèves.\nL’équipe sera renforcée par un accompagnateur par tranche entamée de "
                             "15 élèves supplémentaires.")),
                         "pnlNormes");
    l7->addWidget(pnlNormes);
    l7->addStretch();
    // Entering the page works the staffing notice out again, since the number of participants may
    // have changed on the earlier pages.
    p7->OnShow = [this](bool) {
        // A new outing is organised by whoever drafts it, teacher or user.
        if (m_chargeeId <= 0 && cmbOrganisateur->currentText().isEmpty()) {
            if (m_professeurId > 0 && m_ecole) {
                if (TProfesseur *p = m_ecole->GetProfesseurs()->FindById(m_professeurId))
                    AsaMetCombo(cmbOrganisateur, AsaNomComplet(p));
            } else if (m_utilisateur) {
                AsaMetCombo(cmbOrganisateur, m_utilisateur->NOM + QLatin1Char(' ') + m_utilisateur->PRENOM);
            }
        }
        ControleEncadrement();
    };
    p7->OnCanHide = [this](bool suivant) { return PeutQuitterEncadrants(suivant); };

    // 8. Additional information.
    TWizardPage *p8 = Pages->AddPage(QStringLiteral("wmPageInfosSupplementaires"),
                                     QStringLiteral("Informations supplémentaires"), QString());
    auto *f8 = new QFormLayout(p8);
    // Whole euros and cents with the decimal comma: what the boxes can hold.
    auto *montant =
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}(,\\d{0,2})?")), this);
    // The length limit works together with the pattern: five characters allow "99999" or "99,99",
    // while "123,45" would need six and stops at "123,4".
    edtCout = AsaEdit("edtCout", 5);
    edtContribution = AsaEdit("edtContribution", 5);
    edtCout->setValidator(montant);
    edtContribution->setValidator(montant);
    Obligatoire(edtCout);
    edtCoutFinal = AsaNomme(new QLineEdit, "edtCoutFinal");
    edtCoutFinal->setReadOnly(true);
    cmbTransport = AsaNomme(new QComboBox, "cmbTransport");
    for (const char *t : kAsaTransports)
        cmbTransport->addItem(QString::fromUtf8(t));
    lblSociete = new QLabel(QStringLiteral("Nom de la société :"));
    edtSociete = AsaEdit("edtSociete", 30);
    lblInformation = new QLabel(QStringLiteral("Informations :"));
    edtInformation = AsaEdit("edtInformation", 50);
    Obligatoire(edtSociete);
    Obligatoire(edtInformation);
    memRemarque = AsaMemo("memRemarque");
    f8->addRow(QStringLiteral("Coût par participant :"), edtCout);
    f8->addRow(QStringLiteral("Intervention par participant :"), edtContribution);
    f8->addRow(QStringLiteral("Coût final :"), edtCoutFinal);
    f8->addRow(QStringLiteral("Transport :"), cmbTransport);
    f8->addRow(lblSociete, edtSociete);
    f8->addRow(lblInformation, edtInformation);
    f8->addRow(QStringLiteral("Remarque pour les parents et l'élève :"), memRemarque);
    // textEdited reports typing only. CoutChange writes into these same boxes with setText, which
    // therefore does not call it again; for the same reason ChargeActivite has to call it after
    // filling them.
    connect(edtCout, &QLineEdit::textEdited, this, [this] { CoutChange(false); });
    connect(edtContribution, &QLineEdit::textEdited, this, [this] { CoutChange(true); });
    connect(cmbTransport, &QComboBox::currentIndexChanged, this, [this] { TransportChange(); });
    // An emptied cost is not corrected while it is being typed, only here, so that the end page
    // and the save find "0" instead of nothing.
    p8->OnCanHide = [this](bool) {
        if (edtCout->text().isEmpty())
            edtCout->setText(QStringLiteral("0"));
        return true;
    };

    // 9. End.
    TWizardPage *p9 = Pages->AddPage(QStringLiteral("wmPageDeFin"), QString(), QString());
    p9->FinishVisible = true;
    p9->NextEnabled = false;
    auto *l9 = new QVBoxLayout(p9);
    pnlIncomplet = AsaNomme(new QWidget, "pnlIncomplet");
    auto *li = new QVBoxLayout(pnlIncomplet);
    li->addWidget(new QLabel(QStringLiteral("Votre formulaire de demande d'activité est incomplet !")));
    li->addWidget(
        new QLabel(QStringLiteral("Certaines données sont manquantes, votre demande ne pourra être validé en l'état")));
    li->addWidget(new QLabel(QStringLiteral("Les informations suivantes sont manquantes :")));
    memManquant = AsaNomme(new QPlainTextEdit, "memManquant");
    memManquant->setReadOnly(true);
    li->addWidget(memManquant);
    pnlComplet = AsaNomme(new QWidget, "pnlComplet");
    auto *lk = new QVBoxLayout(pnlComplet);
    lk->addWidget(new QLabel(QStringLiteral("Votre formulaire de demande d'activité est complet !")));
    lk->addWidget(new QLabel(
        QStringLiteral("Appuyez sur le bouton \"Terminer\" afin de transmettre votre demande pour validation")));
    lk->addWidget(new QLabel(QStringLiteral("Le rapport suivant sera transmis au responsable :")));
    txtResume = AsaNomme(new QTextEdit, "txtResume");
    txtResume->setReadOnly(true);
    lk->addWidget(txtResume);
    l9->addWidget(pnlIncomplet);
    l9->addWidget(pnlComplet);
    p9->OnShow = [this](bool) { MontreFin(); };

    // The route refers to the pages by the names given to AddPage, and its order is the order of
    // the steps. A new page needs an entry here as well, placed after those whose input it uses.
    Pages->AddRoute(QStringLiteral("Activite"),
                    {QStringLiteral("wmAccueil"), QStringLiteral("wmPageLieu"), QStringLiteral("wmPageDatesEtHeures"),
                     QStringLiteral("wmPageDescriptionEtInteret"), QStringLiteral("wmPageElevesActivite"),
                     QStringLiteral("wmPageElevesEtude"), QStringLiteral("wmPageCoursEtPersonnesConcernes"),
                     QStringLiteral("wmPageInfosSupplementaires"), QStringLiteral("wmPageDeFin")});
    Pages->SetRoute(QStringLiteral("Activite"));
    Pages->OnFinish = [this] { Terminer(); };
    Pages->OnCancel = [this] { Annuler(); };
    // Comes last because it touches widgets of nearly every page; called earlier it would meet
    // pointers not yet set.
    Reinitialise();
}

// Prepares the dialog for one organiser. `activite` fixes the outing to be changed, `forceNouveau`
// leaves only a new one, and `validation` is the mode in which the request date is kept and the
// filter on year and state is lifted.
void TFrmAssistantActivite::Initialise(TEcole *ecole, TActivite *activite, int professeurId, bool forceNouveau,
                                       TQuioUser *utilisateur, bool validation)
{
    m_ecole = ecole;
    m_validation = validation;
    m_chargeeId = 0;
    m_creeeId = 0;
    m_dernierIndex = -2;
    m_etudesASupprimer.clear();
    m_etudesMemorisees.clear();
    // The ids of the staff types that may supervise, separated by semicolons. They are compared as
    // text further down, so an id must stand in the parameter exactly as QString::number writes
    // it.
    QStringList types;
    SplitToList(GlobalParams.GRPPER_ACT, QLatin1Char(';'), types);
    ConstruitArbre(tvParticipants);
    cmbTransport->setCurrentIndex(ttAPied - 1);

    // An outing has one organiser, a teacher known by id or a user known by code. With both given
    // nothing below runs, so a caller must pass one at most.
    if (professeurId > 0 && utilisateur) {
        AskWarning(QStringLiteral("Un professeur et un utilisateur ne peuvent pas être simultanément organisateur."));
        return;
    }
    m_utilisateur = utilisateur;
    m_professeurId = utilisateur ? 0 : professeurId;

    cmbActivite->clear();
    cmbOrganisateur->clear();
    TAllActivite *acts = ecole->GetAllActivite();
    for (int i = 0; i < acts->Count(); ++i) {
        TActivite *a = acts->GetItem(i);
        // Ownership is tested on the code for a user and on the id for a teacher. The id must also
        // be positive, otherwise a dialog opened without an organiser would pick up outings whose
        // ORGANISATEUR_ID is 0.
        const bool sienne = m_utilisateur ? a->ORGANISATEUR_CODE == m_utilisateur->USER_CODE
                                          : (m_professeurId > 0 && a->ORGANISATEUR_ID == m_professeurId);
        if (!sienne)
            continue;
        // An organiser is offered only the outings of the current year that he may still change;
        // in validation both limits are lifted.
        if (!m_validation && (!a->IsModifiableParOrganisateur() || a->ANNEE_ACTIVITE != GlobalParams.ANNEE))
            continue;
        cmbActivite->addItem(a->NOM_ACTIVITE, a->Id);
    }
    if (m_utilisateur) {
        cmbOrganisateur->addItem(m_utilisateur->NOM + QLatin1Char(' ') + m_utilisateur->PRENOM);
    } else {
        TProfesseurs *profs = ecole->GetProfesseurs();
        for (int i = 0; i < profs->Count(); ++i)
            cmbOrganisateur->addItem(AsaNomComplet(profs->GetItem(i)));
    }
    cmbOrganisateur->setCurrentIndex(-1);
    // With a single outing there is nothing to choose, so the user can go straight on.
    if (cmbActivite->count() == 1)
        cmbActivite->setCurrentIndex(0);

    QStringList encadrants;
    TProfesseurs *profs = ecole->GetProfesseurs();
    // Obsolete teachers are left out as supervisors, although the organiser list above takes every
    // teacher.
    for (int i = 0; i < profs->Count(); ++i)
        if (!profs->GetItem(i)->OBSOLETE)
            encadrants << AsaNomComplet(profs->GetItem(i));
    TPersonnels *personnels = ecole->GetPersonnels();
    TPersonnelsTypes *typesP = ecole->GetPersonnelsTypes();
    for (int i = 0; i < personnels->Count(); ++i) {
        const TPersonnel *p = personnels->GetItem(i);
        if (!types.contains(QString::number(p->TypePersonnel)))
            continue;
        const TPersonnelType *t = typesP->FindById(p->TypePersonnel);
        // Staff carry their type in brackets, and this whole text is what is stored and later
        // compared for conflicts. An unknown type leaves the brackets empty rather than dropping
        // the person.
        encadrants << p->Nom + QLatin1Char(' ') + p->Prenom + QStringLiteral(" (") + (t ? t->LIBELLE : QString()) +
                          QLatin1Char(')');
    }
    encadrants.sort();
    QStringList matieres;
    TMatieres *mats = ecole->GetMatieres();
    for (int i = 0; i < mats->Count(); ++i)
        matieres << mats->GetItem(i)->LIBELLE_OFFICIEL;
    for (int i = 0; i < 5; ++i) {
        cmbEncadrant[i]->clear();
        // Filling an empty combo selects its first entry, so the index is set back to -1;
        // otherwise the first name of the list would look like a chosen supervisor. The same goes
        // for the courses.
        cmbEncadrant[i]->addItems(encadrants);
        cmbEncadrant[i]->setCurrentIndex(-1);
        cmbCours[i]->clear();
        cmbCours[i]->addItems(matieres);
        cmbCours[i]->setCurrentIndex(-1);
    }

    if (activite) {
        // The outing passed in may be missing from the list, for instance when it belongs to
        // another organiser, so it is added if needed. The list and the "new" button are then
        // locked, as the caller has already made the choice.
        const int i = cmbActivite->findData(activite->Id);
        if (i < 0)
            cmbActivite->addItem(activite->NOM_ACTIVITE, activite->Id);
        cmbActivite->setCurrentIndex(cmbActivite->findData(activite->Id));
        cmbActivite->setEnabled(false);
        rbNouvelle->setEnabled(false);
        // Once the outing carries a FRAIS_ID the amounts can no longer be changed during
        // validation: the boxes turn read-only and grey but still show the values.
        if (m_validation && activite->FRAIS_ID > 0)
            for (QLineEdit *e : {edtCout, edtContribution, edtCoutFinal}) {
                e->setReadOnly(true);
                SetControlColour(e, ButtonFaceColour());
            }
    }
    dtpDepart->setDate(AsaDemain());
    dtpRetour->setDate(AsaDemain());
    Pages->ShowPage(QStringLiteral("wmAccueil"));
    m_peutFermer = true;
    {
        // Blocked because the button's handler would set the list back to -1 and so undo the
        // preselection made above.
        const QSignalBlocker b(rbModifier);
        rbModifier->setChecked(true);
    }
    if (cmbActivite->count() == 0 || forceNouveau) {
        // Not blocked, unlike the button above: its handler is wanted here, to hide the list,
        // empty the pages and set m_chargeeId to 0. "Modify" is disabled afterwards, since there
        // is nothing to modify or the caller asked for a new outing.
        rbNouvelle->setChecked(true);
        edtNom->setEnabled(true);
        cmbActivite->setCurrentIndex(-1);
        rbModifier->setEnabled(false);
    }
    lblNoteDates->setText(GlobalParams.ParamEcole3);
    lblNoteDates->setVisible(!GlobalParams.ParamEcole3.isEmpty());
}

// Looks the outing up by id at each call instead of keeping a pointer, because a refused save
// releases the year's outings. The result belongs to the school's collection; it is null without a
// school, without an id or when the id is no longer there.
TActivite *TFrmAssistantActivite::GetActivite() const
{
    const int id = ActiviteId();
    return m_ecole && id > 0 ? m_ecole->GetAllActivite()->FindById(id) : nullptr;
}

// Brings the boxes of all pages back to the state of a new request. It leaves the pupil trees and
// m_chargeeId alone; the handlers that call it deal with those themselves.
void TFrmAssistantActivite::Reinitialise()
{
    for (QLineEdit *e : {edtNom, edtRue, edtNumero, edtBoite, edtCodePostal, edtLocalite, edtPays, edtTelephone,
                         edtMail, edtHeureDepart, edtMinuteDepart, edtHeureRetour, edtMinuteRetour, edtCout,
                         edtContribution, edtCoutFinal, edtSociete, edtInformation})
        e->clear();
    for (QPlainTextEdit *m : {memObjectifs, memDescription, memRemarque})
        m->clear();
    dtpDepart->setDate(AsaDemain());
    dtpRetour->setDate(AsaDemain());
    rbUneJournee->setChecked(true);
    // Called directly as well, because setChecked emits nothing when the button was already on.
    // The dates are set before it, as it copies the departure date to the return. LieuChange and
    // TransportChange are called below for the same reason.
    GenreChange();
    rbDepartEcole->setChecked(true);
    rbRetourEcole->setChecked(true);
    LieuChange(true);
    LieuChange(false);
    // Each group goes back to one empty visible box. The texts are emptied along with the index
    // since the boxes accept free typing, and Terminer reads all five, hidden ones included.
    for (auto *cases : {&cmbCours, &cmbEncadrant})
        for (int i = 0; i < 5; ++i) {
            (*cases)[i]->setCurrentIndex(-1);
            (*cases)[i]->setEditText(QString());
            (*cases)[i]->setVisible(i == 0);
        }
    btnAjouterCours->setVisible(true);
    btnEnleverCours->setVisible(false);
    btnAjouterEncadrant->setVisible(true);
    btnEnleverEncadrant->setVisible(false);
    cmbOrganisateur->setCurrentIndex(-1);
    cmbOrganisateur->setEditText(QString());
    cmbTransport->setCurrentIndex(ttAPied - 1);
    TransportChange();
    pnlNormes->setVisible(false);
}

// A teacher comes before a user; an id that finds nobody falls through to the user code, and the
// result is empty when neither is found. The user list is created only when that second step is
// reached. Needs m_ecole.
QString TFrmAssistantActivite::NomOrganisateur(const TActivite &a) const
{
    if (a.ORGANISATEUR_ID > 0)
        if (TProfesseur *p = m_ecole->GetProfesseurs()->FindById(a.ORGANISATEUR_ID))
            return p->GetDisplayName();
    if (!a.ORGANISATEUR_CODE.isEmpty()) {
        TAllUsers users;
        if (TQuioUser *u = users.FindByCode(a.ORGANISATEUR_CODE))
            return QStringLiteral("M./Mme ") + u->GetFullName();
    }
    return {};
}

// Copies the chosen outing into the boxes; nothing is written back before Terminer. The order
// matters in several places, because setting a radio button runs handlers that overwrite dates,
// places and address.
void TFrmAssistantActivite::ChargeActivite()
{
    m_dernierIndex = cmbActivite->currentIndex();
    TAllActivite *acts = m_ecole->GetAllActivite();
    // By its name, as the list shows it: the last one of that name.
    TActivite *a = nullptr;
    for (int i = 0; i < acts->Count(); ++i)
        if (acts->GetItem(i)->NOM_ACTIVITE == cmbActivite->currentText())
            a = acts->GetItem(i);
    if (!a)
        return;
    // Set only once the outing has been found. From here on the conflict checks leave this outing
    // out, and Terminer changes it instead of creating another.
    m_chargeeId = a->Id;
    m_etudesASupprimer.clear();
    edtNom->setText(a->NOM_ACTIVITE);
    edtRue->setText(a->ADRESSE);
    edtNumero->setText(a->NUMERO);
    edtBoite->setText(a->BOITE);
    edtCodePostal->setText(a->CODE_POSTAL);
    edtLocalite->setText(a->LOCALITE);
    edtPays->setText(a->PAYS);
    edtTelephone->setText(a->TELEPHONE);
    edtMail->setText(a->MAIL);
    // DatesChange would move a stored date in the past to tomorrow. Both boxes stay silent until
    // the end of the method, so an old outing keeps its own dates.
    const QSignalBlocker b1(dtpDepart), b2(dtpRetour);
    dtpDepart->setDate(a->DATE_DEPART.ToDate());
    const TDateTime fin = a->GetDateFin();
    dtpRetour->setDate((fin.Value() != 0 ? fin : a->DATE_DEPART).ToDate());
    // The school flag decides first, then the length. Checking a button runs GenreChange, which
    // fills in the school's address if street and town are empty; they were loaded above, so a
    // stored address is not replaced.
    if (a->FLG_ACTIVITE_ECOLE)
        rbEcole->setChecked(true);
    else if (std::floor(fin.Value()) > std::floor(a->DATE_DEPART.Value()))
        rbPlusieursJours->setChecked(true);
    else
        rbUneJournee->setChecked(true);
    // GenreChange does not run when the button was already checked, so the box is enabled or
    // disabled here in either case. When it did run, it set the return to the departure date,
    // which is why the stored date is set a second time.
    dtpRetour->setEnabled(rbPlusieursJours->isChecked());
    dtpRetour->setDate((fin.Value() != 0 ? fin : a->DATE_DEPART).ToDate());
    auto heures = [](TDateTime t, QLineEdit *h, QLineEdit *m) {
        // "8:05" splits into "8" and "05" and is shown as 08 and 05. An empty text gives a single
        // part, which leaves both boxes empty.
        const QStringList p = AsaHeureTexte(t).split(QLatin1Char(':'));
        h->setText(p.size() >= 2 ? p[0].rightJustified(2, QLatin1Char('0')) : QString());
        m->setText(p.size() >= 2 ? p[1].rightJustified(2, QLatin1Char('0')) : QString());
    };
    heures(a->HEURE_DEPART, edtHeureDepart, edtMinuteDepart);
    heures(a->HEURE_RETOUR, edtHeureRetour, edtMinuteRetour);
    // After the radio buttons, because an outing held at the school makes GenreChange write
    // "L'école" into the place boxes when it switches them.
    edtLieuDepart->setText(a->LIEU_DEPART);
    edtLieuRetour->setText(a->LIEU_RETOUR);
    memObjectifs->setPlainText(a->RAISON);
    memDescription->setPlainText(a->NOTE);
    memRemarque->setPlainText(a->REMARQUE);
    {
        const TProfesseur *p = a->ORGANISATEUR_ID > 0 ? m_ecole->GetProfesseurs()->FindById(a->ORGANISATEUR_ID) : nullptr;
        AsaMetCombo(cmbOrganisateur, p ? AsaNomComplet(p)
                                       : (m_utilisateur ? QString(m_utilisateur->NOM + QLatin1Char(' ') + m_utilisateur->PRENOM)
                                                        : QString()));
    }
    for (int i = 0; i < 5; ++i) {
        AsaMetCombo(cmbEncadrant[i], a->ENCADREMENT[i]);
        AsaMetCombo(cmbCours[i], a->MATIERE[i]);
        // The first box always stays visible, even when empty; the others appear only if they hold
        // something.
        if (i > 0) {
            cmbEncadrant[i]->setVisible(!a->ENCADREMENT[i].isEmpty());
            cmbCours[i]->setVisible(!a->MATIERE[i].isEmpty());
        }
    }
    // isHidden tells whether the box itself was hidden. isVisible would be false for every box
    // while its page is not the one on screen, and the count would come out as 0. The same holds
    // wherever this class asks whether a box is in use.
    auto boutons = [](std::array<QComboBox *, 5> &cases, QPushButton *ajouter, QPushButton *enlever) {
        int visibles = 0;
        for (QComboBox *c : cases)
            visibles += c->isHidden() ? 0 : 1;
        ajouter->setVisible(visibles < 5);
        enlever->setVisible(visibles > 1);
    };
    boutons(cmbCours, btnAjouterCours, btnEnleverCours);
    boutons(cmbEncadrant, btnAjouterEncadrant, btnEnleverEncadrant);
    edtCout->setText(AsaMontantTexte(a->COUT_SANS_AMICALE));
    edtContribution->setText(AsaMontantTexte(a->COUT_AMICALE));
    CoutChange(false);
    // The stored codes 1 to 8 stand for the eight entries of the list; any other value, such as 0
    // for none, falls back to walking.
    if (a->TYPE_TRANSPORT >= 1 && a->TYPE_TRANSPORT <= 8)
        cmbTransport->setCurrentIndex(a->TYPE_TRANSPORT - 1);
    else
        cmbTransport->setCurrentIndex(ttAPied - 1);
    TransportChange();
    if (a->TYPE_TRANSPORT == ttCarPrive)
        edtSociete->setText(a->INFO_TRANSPORT);
    else if (a->TYPE_TRANSPORT == ttAutre)
        edtInformation->setText(a->INFO_TRANSPORT);
    QList<TActiviteEleve *> rangs;
    m_ecole->GetAllActiviteEleve()->GetParticipants(a->Id, rangs);
    // The ticks of a previously loaded outing must go before the stored ones are set. A
    // participant who is not in the tree, because he has left for instance, is passed over without
    // effect.
    CocheEleve(tvParticipants, 0, false);
    for (TActiviteEleve *r : rangs)
        CocheEleve(tvParticipants, r->ELEVE_ID, true);
}

// Builds one node per class with its pupils below, all unticked, so existing ticks are lost and
// the caller has to restore them. Classes for which IsFondamental is true, pupils marked as gone
// and classes left without pupils are not shown. Without a school the tree is just emptied.
void TFrmAssistantActivite::ConstruitArbre(QTreeWidget *arbre)
{
    m_majArbre = true;
    arbre->clear();
    if (m_ecole)
        for (int i = 0; i < m_ecole->NbClasses(); ++i) {
            TClasse *c = m_ecole->GetClasse(i);
            if (!c || c->IsFondamental())
                continue;
            QList<TEleve *> eleves;
            for (int j = 0; j < c->NbEleves(); ++j)
                if (TEleve *e = c->GetEleve(j); e && !e->FlgSortie)
                    eleves << e;
            if (eleves.isEmpty())
                continue;
            auto *noeud = new QTreeWidgetItem(arbre, {c->GetLibelle()});
            // With auto tristate Qt derives the class's box from its pupils, partly ticked
            // included, and ticking the class ticks them all. That is why only the pupil nodes are
            // read when ticks are collected.
            noeud->setFlags(noeud->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
            noeud->setCheckState(0, Qt::Unchecked);
            for (TEleve *e : eleves) {
                auto *f = new QTreeWidgetItem(noeud, {e->GetNomMajuscule() + QLatin1Char(' ') + e->PRENOM});
                f->setFlags(f->flags() | Qt::ItemIsUserCheckable);
                f->setCheckState(0, Qt::Unchecked);
                f->setData(0, kAsaRoleEleve, e->ELEVE_ID);
            }
        }
    arbre->sortItems(0, Qt::AscendingOrder);
    if (arbre->topLevelItemCount() > 0)
        arbre->setCurrentItem(arbre->topLevelItem(0));
    m_majArbre = false;
    CompteArbre(arbre);
}

// Remembers the class the user touched last, whether through one pupil or the class itself, so
// that MontreEtude can open the same class in the study tree.
void TFrmAssistantActivite::ArbreChange(QTreeWidget *arbre, QTreeWidgetItem *item)
{
    if (arbre == tvParticipants)
        m_derniereClasse = (item->parent() ? item->parent() : item)->text(0);
    CompteArbre(arbre);
}

// Recounts the whole tree. Zero and one take the singular, as in "0 élève", "1 élève", "2 élèves";
// a class without a tick shows nothing at all, while the total below the tree is always written.
void TFrmAssistantActivite::CompteArbre(QTreeWidget *arbre)
{
    // The former value is put back at the end instead of false, because this also runs inside
    // sections that have already raised the flag.
    const bool maj = m_majArbre;
    m_majArbre = true;
    int total = 0;
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) {
        QTreeWidgetItem *c = arbre->topLevelItem(i);
        int n = 0;
        for (int j = 0; j < c->childCount(); ++j)
            n += c->child(j)->checkState(0) == Qt::Checked ? 1 : 0;
        c->setText(1, n == 0 ? QString() : QString::number(n) + (n < 2 ? QStringLiteral(" élève") : QStringLiteral(" élèves")));
        total += n;
    }
    m_majArbre = maj;
    (arbre == tvParticipants ? lblNbParticipants : lblNbEtude)
        ->setText(QString::number(total) + (total < 2 ? QStringLiteral(" élève") : QStringLiteral(" élèves")));
}

// Collects the ids of the ticked pupils in tree order. Class nodes are left out, so the size of
// the list is the number of pupils.
QList<int> TFrmAssistantActivite::ElevesCoches(const QTreeWidget *arbre) const
{
    QList<int> ids;
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *c = arbre->topLevelItem(i);
        for (int j = 0; j < c->childCount(); ++j)
            if (c->child(j)->checkState(0) == Qt::Checked)
                ids << c->child(j)->data(0, kAsaRoleEleve).toInt();
    }
    return ids;
}

void TFrmAssistantActivite::CocheEleve(QTreeWidget *arbre, int eleveId, bool coche)
{
    // 0 for every pupil of the tree.
    const bool maj = m_majArbre;
    // Without the flag each tick would call ArbreChange, which would recount every time and take
    // the class of the last pupil ticked by the program for the one the user touched.
    m_majArbre = true;
    for (int i = 0; i < arbre->topLevelItemCount(); ++i) {
        QTreeWidgetItem *c = arbre->topLevelItem(i);
        for (int j = 0; j < c->childCount(); ++j)
            if (eleveId == 0 || c->child(j)->data(0, kAsaRoleEleve).toInt() == eleveId)
                c->child(j)->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
    }
    m_majArbre = maj;
    CompteArbre(arbre);
}

// Only an outing over several days lets the user set the return date; otherwise the return is
// locked to the departure day. Changing the kind always restarts the return at the departure date.
void TFrmAssistantActivite::GenreChange()
{
    if (rbUneJournee->isChecked()) {
        dtpRetour->setEnabled(false);
        dtpRetour->setDate(dtpDepart->date());
    } else if (rbPlusieursJours->isChecked()) {
        dtpRetour->setEnabled(true);
        dtpRetour->setDate(dtpDepart->date());
    } else if (rbEcole->isChecked()) {
        dtpRetour->setEnabled(false);
        dtpRetour->setDate(dtpDepart->date());
        rbDepartEcole->setChecked(true);
        rbRetourEcole->setChecked(true);
        // The school's address is offered only while street and town are both empty, so that a
        // typed or loaded address is kept. The house number goes into the street box after a
        // comma, and edtNumero is left as it is.
        if (edtRue->text().isEmpty() && edtLocalite->text().isEmpty()) {
            edtRue->setText(GlobalParams.ADRS_ECOLE + QStringLiteral(", ") + GetParamValeur(NumeroParam(QLatin1String("NUM_ECOLE"))));
            edtCodePostal->setText(GlobalParams.CP_ECOLE);
            edtLocalite->setText(GlobalParams.LOCA_ECOLE);
            edtTelephone->setText(GlobalParams.TEL_ECOLE);
        }
    }
}

// Keeps two rules: no date before tomorrow, and no return before the departure. If tomorrow is the
// 10th, a departure on the 8th becomes the 10th; over several days, moving the departure to the
// 14th with a return on the 12th pushes the return to the 14th.
void TFrmAssistantActivite::DatesChange(bool depart)
{
    // The corrections below set the same boxes whose signals brought us here; unblocked, they
    // would call this method again.
    const QSignalBlocker b1(dtpDepart), b2(dtpRetour);
    if (depart) {
        if (dtpDepart->date() < AsaDemain())
            dtpDepart->setDate(AsaDemain());
        if (!rbPlusieursJours->isChecked())
            dtpRetour->setDate(dtpDepart->date());
    } else if (dtpRetour->date() < AsaDemain()) {
        dtpRetour->setDate(AsaDemain());
    }
    if (dtpRetour->date() < dtpDepart->date())
        dtpRetour->setDate(dtpDepart->date());
}

// With "L'école" chosen the box is hidden but filled, since its text is what gets saved. With
// "Autre" it is emptied only if it still holds that default, so a place typed or loaded before
// survives.
void TFrmAssistantActivite::LieuChange(bool depart)
{
    QRadioButton *ecole = depart ? rbDepartEcole : rbRetourEcole;
    QLineEdit *lieu = depart ? edtLieuDepart : edtLieuRetour;
    if (ecole->isChecked()) {
        lieu->setText(kAsaEcole);
        lieu->setVisible(false);
    } else {
        if (lieu->text() == kAsaEcole)
            lieu->clear();
        lieu->setVisible(true);
        lieu->setFocus();
    }
}

void TFrmAssistantActivite::NormaliseHeures()
{
    for (auto [h, m] : {std::pair{edtHeureDepart, edtMinuteDepart}, std::pair{edtHeureRetour, edtMinuteRetour}}) {
        QString hh = h->text(), mm = m->text();
        NormaliseHeureMinute(hh, mm);
        h->setText(hh);
        m->setText(mm);
    }
}

// The rule returns the position of the first box out of range, or a negative number if there is
// none. The array below must keep the order of the arguments, otherwise the wrong box would flash.
bool TFrmAssistantActivite::PeutQuitterDates()
{
    const int i =
        PremiereHeureHorsLimite(edtHeureDepart->text(), edtMinuteDepart->text(), edtHeureRetour->text(),
                                edtMinuteRetour->text());
    if (i < 0)
        return true;
    QLineEdit *boites[4] = {edtHeureDepart, edtMinuteDepart, edtHeureRetour, edtMinuteRetour};
    AsaFlash(boites[i]);
    return false;
}

// Refuses to go on when a ticked pupil already takes part in another outing during the same
// period, and names those outings. Without ticks there is nothing to compare, so the page can be
// left.
bool TFrmAssistantActivite::PeutQuitterParticipants()
{
    const QList<int> eleves = ElevesCoches(tvParticipants);
    if (eleves.isEmpty() || !m_ecole)
        return true;
    // Date and time are added as days and fraction of a day: 08:30 adds about 0.354 to the day's
    // number. An unreadable time adds 0, so the period then begins at midnight.
    const TDateTime debut(TDateTime::FromDate(dtpDepart->date()).Value() +
                          StrToTimeDefault(edtHeureDepart->text() + QLatin1Char(':') + edtMinuteDepart->text(),
                                           TDateTime(0))
                              .Value());
    const TDateTime fin(TDateTime::FromDate(dtpRetour->date()).Value() +
                        StrToTimeDefault(edtHeureRetour->text() + QLatin1Char(':') + edtMinuteRetour->text(),
                                         TDateTime(0))
                            .Value());
    QStringList autres;
    // m_chargeeId keeps the outing being changed out of the result; otherwise its own participants
    // would conflict with it. It is 0 for a new outing.
    m_ecole->GetAllActiviteEleve()->GetAutresActivites(m_chargeeId, eleves, &autres);
    TListeEntreesActivites entrees;
    // The entries start with an id and no outing; FiltrePeriode works on the list with the period.
    // An entry that still has no outing afterwards is skipped below.
    for (const QString &id : autres)
        entrees << TEntreeActivite{id, nullptr};
    m_ecole->GetAllActivite()->FiltrePeriode(entrees, debut, fin);
    QStringList lignes;
    for (const TEntreeActivite &e : entrees) {
        const TActivite *a = e.second;
        if (!a)
            continue;
        QString l = QStringLiteral("- ") + a->NOM_ACTIVITE;
        const TDateTime f = a->GetDateFin();
        if (std::floor(f.Value()) > std::floor(a->DATE_DEPART.Value()))
            l += QStringLiteral(" (du ") + FormatDateFull(a->DATE_DEPART) + QStringLiteral(" au ") + FormatDateFull(f) +
                 QLatin1Char(')');
        else
            l += QStringLiteral(" (") + FormatDateFull(a->DATE_DEPART) + QStringLiteral(" de ") +
                 FormatTimeShort(a->HEURE_DEPART) + QStringLiteral(" à ") + FormatTimeShort(a->HEURE_RETOUR) +
                 QLatin1Char(')');
        if (a->ORGANISATEUR_ID > 0)
            if (TProfesseur *p = m_ecole->GetProfesseurs()->FindById(a->ORGANISATEUR_ID))
                l += QStringLiteral(" organisé par ") + p->GetDisplayName();
        lignes << l;
    }
    if (lignes.isEmpty())
        return true;
    ShowWarning(QStringLiteral("Certaines classes ou certains élèves sont déjà inscrits dans les activités suivantes :") +
                QStringLiteral("\n\n") + lignes.join(QLatin1Char('\n')));
    return false;
}

// Builds the study tree as the complement of the participants: every pupil, less those ticked for
// the outing, less the classes this leaves empty. For a loaded outing it also ticks the stored
// study rows.
void TFrmAssistantActivite::QuitteParticipants()
{
    ConstruitArbre(tvEtude);
    const QList<int> participants = ElevesCoches(tvParticipants);
    m_majArbre = true;
    // Both loops run backwards because taking a node out moves the following ones down by one.
    // takeChild and takeTopLevelItem hand over the node, so it has to be deleted here.
    for (int i = tvEtude->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *c = tvEtude->topLevelItem(i);
        for (int j = c->childCount() - 1; j >= 0; --j)
            if (participants.contains(c->child(j)->data(0, kAsaRoleEleve).toInt()))
                delete c->takeChild(j);
        if (c->childCount() == 0)
            delete tvEtude->takeTopLevelItem(i);
    }
    m_majArbre = false;
    if (m_chargeeId > 0) {
        // Staged only: "Annuler" must leave the stored rows as they are.
        for (int id : participants)
            if (m_ecole->GetAllActiviteEleve()->Find(id, m_chargeeId, true))
                m_etudesASupprimer.insert(id);
        // Stored study pupils are ticked again, except those staged for removal, who now take part
        // in the outing.
        QList<TActiviteEleve *> etudes;
        m_ecole->GetAllActiviteEleve()->GetEtudes(m_chargeeId, etudes);
        for (TActiviteEleve *r : etudes)
            if (!m_etudesASupprimer.contains(r->ELEVE_ID))
                CocheEleve(tvEtude, r->ELEVE_ID, true);
    }
    // ConstruitArbre counted before the participants were taken out and may have been followed by
    // no further tick, so the class counts and the total are refreshed here.
    CompteArbre(tvEtude);
}

// Restores the ticks kept when the page was last left; a pupil who has become a participant since
// is not in the tree any more and is passed over. It then opens the class last touched among the
// participants, where pupils staying behind are most likely to need a tick.
void TFrmAssistantActivite::MontreEtude()
{
    for (int id : m_etudesMemorisees)
        CocheEleve(tvEtude, id, true);
    m_etudesMemorisees.clear();
    if (m_derniereClasse.isEmpty())
        return;
    const QList<int> participants = ElevesCoches(tvParticipants);
    for (int i = 0; i < tvParticipants->topLevelItemCount(); ++i) {
        QTreeWidgetItem *c = tvParticipants->topLevelItem(i);
        if (c->text(0) != m_derniereClasse || c->checkState(0) == Qt::Unchecked)
            continue;
        for (int k = 0; k < tvEtude->topLevelItemCount(); ++k) {
            QTreeWidgetItem *e = tvEtude->topLevelItem(k);
            // Classes are matched by their label, the only thing both trees share. One that is
            // already fully ticked needs no attention and stays closed. Selecting its last pupil
            // brings the end of the opened class into view.
            if (e->text(0) == m_derniereClasse && e->checkState(0) != Qt::Checked && e->childCount() > 0) {
                e->setExpanded(true);
                tvEtude->setCurrentItem(e->child(e->childCount() - 1));
                tvEtude->setFocus();
            }
        }
    }
}

// The rule turns the number of participants into the number of the box that must be in use,
// counted from 1, or 0 when none is required; hence the -1. Only the presence of the box counts
// here, whether it is filled in is checked elsewhere.
bool TFrmAssistantActivite::ControleEncadrement()
{
    const int requise = CaseEncadrementRequise(ElevesCoches(tvParticipants).size());
    const bool ok = requise == 0 || !cmbEncadrant[requise - 1]->isHidden();
    pnlNormes->setVisible(!ok);
    return ok;
}

// Shows the first hidden box. When that is the fifth, i is 4 and the add button disappears, as an
// outing stores five entries at most.
void TFrmAssistantActivite::AjouteCase(std::array<QComboBox *, 5> &cases, QPushButton *ajouter, QPushButton *enlever)
{
    for (int i = 1; i < 5; ++i)
        if (cases[i]->isHidden()) {
            cases[i]->setVisible(true);
            cases[i]->setFocus();
            enlever->setVisible(true);
            ajouter->setVisible(i < 4);
            return;
        }
}

// Hides the last visible box and never the first. The text is emptied too, because Terminer saves
// all five boxes whether shown or not, and a removed supervisor would otherwise be stored. With i
// at 1 just one box remains, so the remove button goes.
void TFrmAssistantActivite::EnleveCase(std::array<QComboBox *, 5> &cases, QPushButton *ajouter, QPushButton *enlever)
{
    for (int i = 4; i >= 1; --i)
        if (!cases[i]->isHidden()) {
            cases[i]->setCurrentIndex(-1);
            cases[i]->setEditText(QString());
            cases[i]->setVisible(false);
            cases[i - 1]->setFocus();
            ajouter->setVisible(true);
            enlever->setVisible(i > 1);
            return;
        }
}

// The same person may not supervise twice. The box just left is emptied and the other keeps its
// name; the message gives the other's number as the user counts it, from 1.
void TFrmAssistantActivite::EncadrantQuitte(int index)
{
    const QString nom = cmbEncadrant[index]->currentText().trimmed();
    if (nom.isEmpty())
        return;
    for (int i = 0; i < 5; ++i)
        if (i != index && cmbEncadrant[i]->currentText().trimmed() == nom) {
            ShowWarning(MessageEncadrantDouble(i + 1));
            cmbEncadrant[index]->setCurrentIndex(-1);
            cmbEncadrant[index]->setEditText(QString());
            return;
        }
}

// First looks for gaps among the visible boxes, in both directions, though the message comes only
// on the way forward. Then, going forward, it makes sure that no supervisor is already taken by
// another outing in the same period.
bool TFrmAssistantActivite::PeutQuitterEncadrants(bool suivant)
{
    for (int i = 0; i < 5; ++i) {
        if (cmbEncadrant[i]->isHidden())
            continue;
        // The last visible box may stay empty unless it is the fifth. With three boxes shown, an
        // empty second one is refused, while an empty third one is left to the end page.
        const bool suivie = i == 4 || !cmbEncadrant[i + 1]->isHidden();
        if (suivie && cmbEncadrant[i]->currentText().trimmed().isEmpty()) {
            AsaFlash(cmbEncadrant[i]);
            if (suivant)
                ShowWarning(QStringLiteral("Veuillez compléter la personne encadrante manquante"));
            return false;
        }
    }
    if (!suivant || !m_ecole)
        return true;
    const TDateTime debut(TDateTime::FromDate(dtpDepart->date()).Value() +
                          AsaLitHeure(edtHeureDepart->text(), edtMinuteDepart->text()).Value());
    // A disabled return box means the outing ends on the day it starts.
    const QDate jourFin = dtpRetour->isEnabled() ? dtpRetour->date() : dtpDepart->date();
    const TDateTime fin(TDateTime::FromDate(jourFin).Value() +
                        AsaLitHeure(edtHeureRetour->text(), edtMinuteRetour->text()).Value());
    TAllActivite *acts = m_ecole->GetAllActivite();
    // The outing being changed must be left out, or its own supervisors would be reported as busy
    // with it. Null for a new outing excludes nothing.
    const TActivite *exclue = m_chargeeId > 0 ? acts->FindById(m_chargeeId) : nullptr;
    for (int i = 0; i < 5; ++i) {
        const QString nom = cmbEncadrant[i]->currentText().trimmed();
        if (nom.isEmpty())
            continue;
        if (const TActivite *a = acts->FindConflitEncadrant(nom, exclue, debut, fin)) {
            ShowWarning(QStringLiteral("M./Mme ") + cmbEncadrant[i]->currentText() +
                        QStringLiteral(" est déjà une personne intervenante pour l'activité :") + QLatin1Char('\n') +
                        a->NOM_ACTIVITE + QLatin1Char('\n') + QStringLiteral("organisée ") + AsaPeriode(*a) +
                        QStringLiteral(" par : ") + NomOrganisateur(*a));
            return false;
        }
    }
    return true;
}

// `contribution` tells which box was typed in. An emptied contribution becomes "0" at once, but an
// emptied cost is left alone while the user is typing in it. If no final cost can be worked out,
// the last one stays on display.
void TFrmAssistantActivite::CoutChange(bool contribution)
{
    if (edtContribution->text().isEmpty())
        edtContribution->setText(QStringLiteral("0"));
    if (contribution && edtCout->text().isEmpty())
        edtCout->setText(QStringLiteral("0"));
    const QString f = CoutFinalTexte(edtCout->text(), edtContribution->text());
    if (!f.isEmpty())
        edtCoutFinal->setText(f);
}

// The inverse of the "- 1" used when a stored code selects an entry. It gives 1 to 8 as long as
// something is selected; without a selection it would be 0.
int TFrmAssistantActivite::CodeTransport() const
{
    return cmbTransport->currentIndex() + 1;
}

// Just two kinds of transport ask for a detail. Whether their boxes are hidden is also what
// MontreFin passes on to decide if that detail is required.
void TFrmAssistantActivite::TransportChange()
{
    const int code = CodeTransport();
    lblSociete->setVisible(code == ttCarPrive);
    edtSociete->setVisible(code == ttCarPrive);
    lblInformation->setVisible(code == ttAutre);
    edtInformation->setVisible(code == ttAutre);
}

// Gathers the boxes into a plain form and lets the shared rule list what is missing. That decides
// between the two panels, and through m_incomplet whether Terminer may offer to send the request.
void TFrmAssistantActivite::MontreFin()
{
    TFormulaireActivite f;
    f.Modification = rbModifier->isChecked();
    f.ChoixVide = cmbActivite->currentIndex() < 0;
    f.Nom = edtNom->text();
    f.Rue = edtRue->text();
    f.Numero = edtNumero->text();
    f.CodePostal = edtCodePostal->text();
    f.Telephone = edtTelephone->text();
    f.HeureDepart = edtHeureDepart->text();
    f.MinuteDepart = edtMinuteDepart->text();
    f.HeureRetour = edtHeureRetour->text();
    f.MinuteRetour = edtMinuteRetour->text();
    f.LieuDepartVisible = !edtLieuDepart->isHidden();
    f.LieuDepart = edtLieuDepart->text();
    f.LieuRetourVisible = !edtLieuRetour->isHidden();
    f.LieuRetour = edtLieuRetour->text();
    f.Organisateur = cmbOrganisateur->currentText();
    f.EncadrementSuffisant = ControleEncadrement();
    for (int i = 0; i < 5; ++i) {
        f.Encadrants[i] = cmbEncadrant[i]->currentText();
        f.EncadrantVisible[i] = !cmbEncadrant[i]->isHidden();
        f.Cours[i] = cmbCours[i]->currentText();
        f.CoursVisible[i] = !cmbCours[i]->isHidden();
    }
    f.Cout = edtCout->text();
    f.SocieteVisible = !edtSociete->isHidden();
    f.Societe = edtSociete->text();
    f.InformationVisible = !edtInformation->isHidden();
    f.Information = edtInformation->text();
    f.Dates << TDateTime::FromDate(dtpDepart->date());
    // The return date joins the checked dates only when the user could set it; otherwise it merely
    // repeats the departure.
    if (dtpRetour->isEnabled())
        f.Dates << TDateTime::FromDate(dtpRetour->date());
    f.Aujourdhui = Clock::Today();
    f.Objectifs = memObjectifs->toPlainText();
    f.Participants = ElevesCoches(tvParticipants).size();
    // The leading :: selects the free function of the rules, not a name of this class.
    m_manquantes = ::LignesManquantes(f);
    m_incomplet = !m_manquantes.isEmpty();
    pnlIncomplet->setVisible(m_incomplet);
    pnlComplet->setVisible(!m_incomplet);
    if (m_incomplet) {
        memManquant->setPlainText(m_manquantes.join(QLatin1Char('\n')));
        return;
    }
    // From here the title bar and Escape no longer close the window: a complete request has to be
    // finished or cancelled with the wizard's own buttons.
    m_peutFermer = false;
    RempliResume();
}

// An ignored close event leaves the window open; this covers the title bar, and reject covers
// Escape.
void TFrmAssistantActivite::closeEvent(QCloseEvent *event)
{
    if (!m_peutFermer) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TFrmAssistantActivite::reject()
{
    // Escape as the title bar: not while a complete request waits.
    if (m_peutFermer)
        QDialog::reject();
}

// The flag must be raised before reject, which otherwise does nothing while a complete request
// waits. The staged study removals are dropped, so the stored rows remain as they were.
void TFrmAssistantActivite::Annuler()
{
    m_peutFermer = true;
    memManquant->clear();
    pnlIncomplet->setVisible(false);
    m_etudesMemorisees.clear();
    m_etudesASupprimer.clear();
    reject();
}

// Saves the outing with its pupil rows, either all of it or nothing. An incomplete request is
// saved too, as a draft without a request date, and can be taken up again later.
void TFrmAssistantActivite::Terminer()
{
    if (!m_ecole)
        return;
    m_soumettre = false;
    // Asked only for a complete request and not during validation. The answer decides
    // DATE_DEMANDE: today when sent, 0 when kept as a draft.
    if (!m_incomplet && !m_validation)
        m_soumettre = AskWarning(QStringLiteral("Voulez-vous envoyer maintenant de votre demande au responsable ?\n\n"
                                                "Une fois la demande envoyée, vous ne pourrez plus modifier celle-ci."));
    // An hour typed without minutes would read as "8:", which is no valid time and could fall back
    // to midnight; with "00" it reads as 8:00.
    for (QLineEdit *e : {edtHeureDepart, edtMinuteDepart, edtHeureRetour, edtMinuteRetour})
        if (e->text().isEmpty())
            e->setText(QStringLiteral("00"));

    TAllActivite *acts = m_ecole->GetAllActivite();
    TAllActiviteEleve *rangs = m_ecole->GetAllActiviteEleve();
    TActivite *a = m_chargeeId > 0 ? acts->FindById(m_chargeeId) : nullptr;
    const bool nouvelle = a == nullptr;
    // Owns the new outing until the collection takes it over, so an early failure does not leak
    // it.
    std::unique_ptr<TActivite> neuve;
    if (nouvelle) {
        neuve = std::make_unique<TActivite>();
        a = neuve.get();
    }
    // The values first, so that a refused save leaves the loaded one as it was.
    TActivite v = *a;
    v.NOM_ACTIVITE = edtNom->text();
    v.DATE_DEPART = TDateTime::FromDate(dtpDepart->date());
    v.HEURE_DEPART = AsaLitHeure(edtHeureDepart->text(), edtMinuteDepart->text());
    v.LIEU_DEPART = edtLieuDepart->text();
    v.HEURE_RETOUR = AsaLitHeure(edtHeureRetour->text(), edtMinuteRetour->text());
    v.LIEU_RETOUR = edtLieuRetour->text();
    double cout = 0, contribution = 0;
    LitMontantActivite(edtCout->text(), cout);
    v.COUT_SANS_AMICALE = Currency::FromDouble(cout);
    // An empty or unreadable contribution leaves the amount already in v untouched, whereas the
    // cost above is always written, starting from 0.
    if (!edtContribution->text().isEmpty() && LitMontantActivite(edtContribution->text(), contribution))
        v.COUT_AMICALE = Currency::FromDouble(contribution);
    v.TYPE_TRANSPORT = CodeTransport();
    // One field holds the detail for both kinds of transport, and the code says which is meant.
    // Any other transport clears it, so an old company name does not linger after a change to the
    // train.
    v.INFO_TRANSPORT = v.TYPE_TRANSPORT == ttCarPrive ? edtSociete->text()
                       : v.TYPE_TRANSPORT == ttAutre  ? edtInformation->text()
                                                      : QString();
    v.REMARQUE = memRemarque->toPlainText();
    v.ADRESSE = edtRue->text();
    v.NUMERO = edtNumero->text();
    v.BOITE = edtBoite->text();
    v.CODE_POSTAL = edtCodePostal->text();
    v.LOCALITE = edtLocalite->text();
    v.PAYS = edtPays->text();
    v.TELEPHONE = edtTelephone->text();
    v.MAIL = edtMail->text();
    v.RAISON = memObjectifs->toPlainText();
    for (int i = 0; i < 5; ++i) {
        v.ENCADREMENT[i] = cmbEncadrant[i]->currentText();
        v.MATIERE[i] = cmbCours[i]->currentText();
    }
    v.NOTE = memDescription->toPlainText();
    // Saving a refused outing again lifts the refusal.
    v.FLG_REFUS = false;
    v.FLG_ACTIVITE_ECOLE = rbEcole->isChecked();
    v.ORGANISATEUR_ID = m_utilisateur ? 0 : m_professeurId;
    v.ORGANISATEUR_CODE = m_utilisateur ? m_utilisateur->USER_CODE : QString();
    if (nouvelle) {
        v.ANNEE_ACTIVITE = GlobalParams.ANNEE;
        v.DATE_RETOUR = rbPlusieursJours->isChecked() ? TDateTime::FromDate(dtpRetour->date()) : TDateTime(0);
        v.DATE_DEMANDE = m_soumettre ? Clock::Today() : TDateTime(0);
    } else {
        if (dtpRetour->isEnabled())
            v.DATE_RETOUR = TDateTime::FromDate(dtpRetour->date());
        // In validation the date on which the organiser sent the request must survive the change;
        // otherwise the date follows the answer given above.
        if (!m_validation)
            v.DATE_DEMANDE = m_soumettre ? Clock::Today() : TDateTime(0);
    }
    const QList<int> participants = ElevesCoches(tvParticipants);
    const QList<int> etudes = ElevesCoches(tvEtude);
    // The pupils shown, ticked or not, are collected as well: a row is deleted only for a pupil
    // who was on display and unticked. Someone missing from the tree keeps his row, and if the
    // study page was never prepared its tree is empty and no study row is touched here.
    QList<int> etudesVues;
    for (int i = 0; i < tvEtude->topLevelItemCount(); ++i)
        for (int j = 0; j < tvEtude->topLevelItem(i)->childCount(); ++j)
            etudesVues << tvEtude->topLevelItem(i)->child(j)->data(0, kAsaRoleEleve).toInt();
    QList<int> tousParticipants;
    for (int i = 0; i < tvParticipants->topLevelItemCount(); ++i)
        for (int j = 0; j < tvParticipants->topLevelItem(i)->childCount(); ++j)
            tousParticipants << tvParticipants->topLevelItem(i)->child(j)->data(0, kAsaRoleEleve).toInt();

    try {
        // Both collections are tracked before anything changes. Leaving the block by an exception,
        // before Commit, undoes the whole save.
        TSaveTransaction tx;
        tx.Track(*acts);
        tx.Track(*rangs);
        // The assignment replaces every field, so the id is set aside and put back to keep the
        // record's identity.
        const int ancienId = a->Id;
        *a = v;
        a->Id = ancienId;
        if (nouvelle)
            acts->Add(neuve.release());
        else
            acts->Add(a);
        // The outing is saved before its pupil rows, because they refer to it by id and a new
        // outing has its final id only after this.
        acts->Save();
        const int id = a->Id;
        // Compares ticks with stored rows and changes only the differences: ticked without a row
        // adds one, unticked with a row deletes it, and the rest is untouched. A new outing has no
        // rows to look for, so it only adds.
        auto ecrit = [&](const QList<int> &vus, const QList<int> &coches, bool etude) {
            for (int eleve : vus) {
                TActiviteEleve *r = nouvelle ? nullptr : rangs->Find(eleve, id, etude);
                if (coches.contains(eleve) && !r) {
                    auto *n = new TActiviteEleve;
                    n->ELEVE_ID = eleve;
                    n->ACTIVITE_ID = id;
                    n->FLG_ETUDE = etude;
                    rangs->Add(n);
                } else if (!coches.contains(eleve) && r) {
                    rangs->Delete(r);
                }
            }
        };
        ecrit(tousParticipants, participants, false);
        // These pupils moved from study to outing and were taken out of the study tree, so the
        // next call to ecrit would not see them; their old study rows have to be removed
        // explicitly.
        for (int eleve : std::as_const(m_etudesASupprimer))
            if (TActiviteEleve *r = rangs->Find(eleve, id, true))
                rangs->Delete(r);
        ecrit(etudesVues, etudes, true);
        rangs->Save();
        tx.Commit();
        // Set after the commit, so a failed save never leaves the id of an outing that does not
        // exist.
        m_creeeId = nouvelle ? id : 0;
    } catch (const Exception &e) {
        // Rolled back: the cached outings would still hold the refused
        // changes, so the year reads them again; the boxes keep what was typed.
        m_ecole->ReleaseActivites();
        ShowError(QStringLiteral("L'activité n'a pas été enregistrée, rien n'a été modifié :\n") + e.Message());
        return;
    }
    m_etudesASupprimer.clear();
    // Sent only after the commit, so that windows which reload on this message read the new state.
    TWindowMessage message(MSG_FENETRE_6060);
    SendToAllWindows(message);
    m_peutFermer = true;
    accept();
}

// Adds the "create" command to the "Activité" module. The module is given by its position in
// ModulesDroits, so the text searched for must match that list exactly.
void InstallAssistantActiviteCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Activité")));
    c.ObjectName = QStringLiteral("btnCreerActivite");
    c.Caption = QStringLiteral("Créer une activité");
    c.Hint = QStringLiteral("Créer une activité scolaire");
    c.Action = [](TFrmMain &main) {
        if (!main.Ecole())
            return;
        // A teacher logged in organises as himself, a user as himself.
        const int professeur = main.ProfesseurId() > 0 ? main.ProfesseurId() : 0;
        TFrmAssistantActivite f(&main);
        // Passes a teacher or a user but never both, which Initialise would turn down. Without
        // forceNouveau, someone who has outings he may still change starts on "modify".
        f.Initialise(main.Ecole(), nullptr, professeur, false, professeur > 0 ? nullptr : main.UtilisateurQuio(),
                     false);
        ShowModal(f);
    };
    // Reads the parameter whenever it is asked instead of capturing its value at registration.
    c.Visible = [](const TFrmMain &) { return GlobalParams.PRJ_ACTIVI; };
    RegisterModuleCommand(std::move(c));
}

// Writes the summary from the boxes and not from a record, since nothing is saved yet at this
// point. The lines go into m_resume first and are then rendered into the read-only text box.
void TFrmAssistantActivite::RempliResume()
{
    TResumeActivite &r = m_resume;
    r.clear();
    auto ligne = [&r](const QString &texte) { r << TLigneResume{.Texte = texte, .Taille = 12}; };
    // Leaves the line out when the value is empty, so that no bare label such as "Mail : "
    // appears.
    auto si = [&ligne](const QString &debut, const QString &source) {
        if (!source.isEmpty())
            ligne(debut + source);
    };
    auto titre = [&r](const QString &texte) {
        r << TLigneResume{.Texte = texte, .Taille = 10, .Gras = true, .Souligne = true};
    };
    auto vide = [&ligne] { ligne(QString()); };
    auto hhmm = [](const QLineEdit *h, const QLineEdit *m) -> QString { return h->text() + QLatin1Char(':') + m->text(); };

    r << TLigneResume{.Texte = QStringLiteral("Demande d'organisation d'une activité scolaire"),
                      .Taille = 16,
                      .Gras = true,
                      .Alignement = Qt::AlignHCenter};
    vide();
    ligne(QStringLiteral("Activité proposé : ") + edtNom->text());
    vide();
    titre(QStringLiteral("Interêt pédagogique"));
    si(QString(), memObjectifs->toPlainText());
    vide();
    titre(QStringLiteral("Informations sur le lieu"));
    // When modifying, this is the name under which the outing was chosen, while the line further
    // up carries the name now typed; after a renaming the two differ.
    ligne(QStringLiteral("Activité proposée : ") +
          (rbModifier->isChecked() ? cmbActivite->currentText() : edtNom->text()));
    // At the school neither address nor transport is listed, and the times are worded as beginning
    // and end instead of departure and return.
    if (rbEcole->isChecked()) {
        ligne(QStringLiteral("L'activité sera organisée au sein de l'établissement"));
    } else {
        if (!edtRue->text().isEmpty() || !edtNumero->text().isEmpty() || !edtBoite->text().isEmpty())
            ligne(edtRue->text() + QLatin1Char(' ') + edtNumero->text() + QLatin1Char(' ') + edtBoite->text());
        if (!edtCodePostal->text().isEmpty() || !edtLocalite->text().isEmpty())
            ligne(edtCodePostal->text() + QLatin1Char(' ') + edtLocalite->text());
        si(QString(), edtPays->text());
        si(QStringLiteral("Tel : "), edtTelephone->text());
        si(QStringLiteral("Mail : "), edtMail->text());
    }
    si(QStringLiteral("Description : "), memDescription->toPlainText());
    vide();
    titre(QStringLiteral("Organisation de l'activité"));
    const TDateTime depart = TDateTime::FromDate(dtpDepart->date());
    if (rbPlusieursJours->isChecked())
        ligne(QStringLiteral("Date de l'activité : du ") + FormatDateShort(depart) + QStringLiteral(" au ") +
              FormatDateShort(TDateTime::FromDate(dtpRetour->date())));
    else
        ligne(QStringLiteral("Date de l'activité : le ") + FormatDateShort(depart));
    if (rbEcole->isChecked()) {
        ligne(QStringLiteral("Début de l'activité à ") + hhmm(edtHeureDepart, edtMinuteDepart));
        ligne(QStringLiteral("Fin de l'activité à ") + hhmm(edtHeureRetour, edtMinuteRetour));
    } else {
        ligne(QStringLiteral("Lieu de départ : ") + edtLieuDepart->text() +
              (edtHeureDepart->text().isEmpty() ? QString()
                                                : QStringLiteral(" à ") + hhmm(edtHeureDepart, edtMinuteDepart)));
        ligne(QStringLiteral("Lieu de retour : ") + edtLieuRetour->text() +
              (edtHeureRetour->text().isEmpty() ? QString()
                                                : QStringLiteral(" à ") + hhmm(edtHeureRetour, edtMinuteRetour)));
        // Must keep the order of kAsaTransports, since the code less one is the index into both;
        // only the wording of some entries differs.
        static const char *const libelles[] = {"Car scolaire", "Car privé", "Autres", "À pied",
                                               "Bus",          "Train",     "Tram",   "Metro"};
        const int code = CodeTransport();
        ligne(QStringLiteral("Moyen de transport utilisé : ") + QString::fromUtf8(libelles[code - 1]));
        if (code == ttCarPrive)
            ligne(QStringLiteral("Société : ") + edtSociete->text());
        else if (code == ttAutre)
            ligne(QStringLiteral("Détails : ") + edtInformation->text());
    }
    if (edtCout->text() != QStringLiteral("0") && edtContribution->text() != QStringLiteral("0")) {
        ligne(QStringLiteral("Cout de l'activité : ") + edtCout->text() + QStringLiteral("€"));
        ligne(QStringLiteral("Intervention de l'amicale : ") + edtContribution->text() + QStringLiteral("€"));
    }
    ligne(QStringLiteral("Cout final : ") + edtCoutFinal->text() + QStringLiteral("€"));
    vide();
    titre(QStringLiteral("Détails de la demande"));
    ligne(QStringLiteral("Organisé par : ") + cmbOrganisateur->currentText());
    // A loaded outing shows its stored dates, each only if it is set, as 0 stands for none. A new
    // one, or one no longer found, shows today.
    if (const TActivite *a = m_chargeeId > 0 ? m_ecole->GetAllActivite()->FindById(m_chargeeId) : nullptr) {
        if (a->DATE_DEMANDE.Value() != 0)
            ligne(QStringLiteral("Demandé Le : ") + FormatDateShort(a->DATE_DEMANDE));
        if (a->DATE_ACCEPTATION.Value() != 0)
            ligne(QStringLiteral("Accepté le : ") + FormatDateShort(a->DATE_ACCEPTATION));
    } else {
        ligne(QStringLiteral("Le : ") + FormatDateShort(Clock::Today()));
    }
    // The first supervisor is printed even when empty, the others only when filled in.
    ligne(QStringLiteral("Encadrement n°1 : ") + cmbEncadrant[0]->currentText());
    for (int i = 1; i < 5; ++i)
        si(QStringLiteral("Encadrement n°%1 : ").arg(i + 1), cmbEncadrant[i]->currentText());
    for (int i = 0; i < 5; ++i)
        si(QStringLiteral("Cours concernés n°%1 : ").arg(i + 1), cmbCours[i]->currentText());
    const int participants = ElevesCoches(tvParticipants).size();
    const int etudes = ElevesCoches(tvEtude).size();
    if (participants > 0)
        ligne(QStringLiteral("Nombres d'élèves concernés : ") + QString::number(participants));
    if (etudes > 0)
        ligne(QStringLiteral("Nombres d'élèves non concernés : ") + QString::number(etudes));
    vide();
    titre(QStringLiteral("Modalités pratiques"));
    si(QStringLiteral("Remarque complémentaire : "), memRemarque->toPlainText());

    RendResume(r, *txtResume->document());
    // Filling the document can leave the view further down; the summary should open at its title.
    txtResume->verticalScrollBar()->setValue(0);
}
