/*
 * Runs a wizard that creates or changes a school fee, with one state, m_etat, shared by its pages.
 * Init fills the state, copies it to the widgets and picks the route and the first page. The
 * choices of kind, adaptive type and letter set a new route, which decides the pages that follow.
 * LitPages copies the widgets back into the state before it is checked, summed up, previewed or
 * saved. Ticked pupils are kept in m_coches, so they outlive a change of view, and Terminer saves
 * the whole and closes.
 */
#include "fees/ui/Frm_AssistantFrais.h"

#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/LargeurColonne.h"
#include "documents/Class_DocUsers.h"
#include "documents/ModelesCourrier.h"
#include "documents/ui/EditeurCourrier.h"
#include "fees/Class_PaiementsEleves.h"
#include "fees/Class_TypeFrais.h"
#include "fees/DocumentsCompte.h"
#include "fees/LettresFrais.h"
#include "fees/ui/Frm_Compte_Individuel.h"
#include "fees/ui/ImpressionLettresFrais.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/rtf/RtfReader.h"
#include "platform/rtf/RtfWriter.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Calendar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// The mandatory edits' light yellow (13631487).
const QString kAfStyleObligatoire = QStringLiteral("background-color: #FFFFCF;");
// Refuse puts this style on a rejected field for a quarter of a second, then restores the field's
// own.
const QString kAfStyleRefus = QStringLiteral("background-color: red;");

// The object name is more than a label: QuitteInfos and QuitteCompose look up the refused field by
// it, so it must match the name their checks return.
QLineEdit *AfEditObligatoire(QWidget *parent, const char *nom)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(nom));
    e->setStyleSheet(kAfStyleObligatoire);
    e->setProperty("obligatoire", true);
    return e;
}

// The pattern limits the characters, not the form: an empty text or 1,2,3 also passes, so the text
// still has to be checked as an amount.
QLineEdit *AfEditMontant(QWidget *parent, const char *nom)
{
    QLineEdit *e = AfEditObligatoire(parent, nom);
    // Digits and the comma only; anything else typed is dropped.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), e));
    return e;
}

QDateEdit *AfEditDate(QWidget *parent, const char *nom)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(nom));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

// Hands the widget back with its own type, so that creating, naming and storing it fit in one
// expression.
template <class T> T *AfNomme(T *w, const char *nom)
{
    w->setObjectName(QString::fromLatin1(nom));
    return w;
}

// Entry 0 is the list's "none" line and an empty selection is -1; both give the id 0.
int AfIdChoisi(const QComboBox *c)
{
    return c->currentIndex() > 0 ? c->currentData().toInt() : 0;
}

// The counterpart of AfIdChoisi. An id of 0, or one the list does not hold (findData gives -1),
// selects the "none" line.
void AfChoisitId(QComboBox *c, int id)
{
    const int i = c->findData(id);
    c->setCurrentIndex(id != 0 && i > 0 ? i : 0);
}

// A fee's label is held shorter than its column: it heads the letters and
// the transfer forms.
constexpr int kLibelleFraisAuPlus = 80;
// A pupil's row carries the pupil's id under the first role, a class row its class pointer under
// the second. Which of the two is set tells the kinds of row apart.
constexpr int kAfRoleObjet = Qt::UserRole;
constexpr int kAfRoleClasse = Qt::UserRole + 1;

// A zero date gives an empty text, so an instalment without a date shows as an empty cell.
QString AfTexteDate(TDateTime d)
{
    return d.IsZero() ? QString() : d.ToDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// A text that is no real date, such as 31/02/2024, sets `ok` to false and returns a zero date.
// `ok` is written without a test, so it must not be null.
TDateTime AfLitDate(const QString &texte, bool *ok)
{
    const QDate d = QDate::fromString(texte.trimmed(), QStringLiteral("dd/MM/yyyy"));
    *ok = d.isValid();
    return d.isValid() ? TDateTime::FromDate(d) : TDateTime();
}

} // namespace

// Only builds the pages, the routes and the links between them. The dialog has no school and no
// state to show until Init is called.
TFrmAssistantFrais::TFrmAssistantFrais(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmAssistantFrais"));
    setWindowTitle(QStringLiteral("Ajout d'un nouveau frais"));
    resize(760, 560);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    wizard = new TWizardPages(this);
    wizard->setObjectName(QStringLiteral("wizAssistantFrais"));
    wizard->btnPrecedent->setText(QStringLiteral("< Précédent"));
    wizard->FinishAlwaysVisible = true;
    v->addWidget(wizard);
    btnTerminer = wizard->btnTerminer;
    btnAnnuler = wizard->btnAnnuler;
    ConstruitPages();
    for (const auto &r : RoutesAssistantFrais())
        wizard->AddRoute(r.first, r.second);
    wizard->OnCancel = [this] { reject(); };
    // The result is not needed here: when Terminer fails it leaves the dialog open, and when it
    // succeeds it closes it.
    wizard->OnFinish = [this] { Terminer(); };
}

TFrmAssistantFrais::~TFrmAssistantFrais() = default;

// Creates each page once, whatever the route. The order here is not the order shown, which comes
// from RoutesAssistantFrais. OnShow adapts a page to the state and OnCanHide may keep the user on
// it. `p` is reused from page to page, so a handler that needs its page asks the wizard for it.
void TFrmAssistantFrais::ConstruitPages()
{
    // ---- kind
    TWizardPage *p =
        wizard->AddPage(kPageChoixType, QStringLiteral("Assistant de rédaction d'un nouveau frais"),
                        QStringLiteral("Veuillez choisir le type de frais à créer"));
    {
        auto *l = new QVBoxLayout(p);
        rbSimple = AfNomme(new QRadioButton(QStringLiteral("Frais simple"), p), "rbSimple");
        rbCompose = AfNomme(new QRadioButton(QStringLiteral("Frais Composé"), p), "rbCompose");
        rbAdaptatif = AfNomme(new QRadioButton(QStringLiteral("Frais adaptatif"), p), "rbAdaptatif");
        rbExistant = AfNomme(new QRadioButton(QStringLiteral("Attribuer l'élève à un frais existant"), p),
                             "rbExistant");
        cmbFraisExistants = AfNomme(new QComboBox(p), "cmbFraisExistants");
        lblProgression = AfNomme(new QLabel(p), "lblProgression");
        l->addWidget(rbExistant);
        l->addWidget(cmbFraisExistants);
        l->addWidget(rbSimple);
        l->addWidget(rbCompose);
        l->addWidget(rbAdaptatif);
        l->addWidget(lblProgression);
        l->addStretch();
        // Only the button gaining the tick runs ChoixType. A setChecked from the code fires this
        // too, which Init both relies on and has to make up for.
        for (QRadioButton *b : {rbSimple, rbCompose, rbAdaptatif, rbExistant})
            connect(b, &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    ChoixType();
            });
        connect(cmbFraisExistants, &QComboBox::currentIndexChanged, this, [this](int i) {
            TWizardPage *page = wizard->Page(kPageChoixType);
            // Entry 0 is the prompt, so finishing is offered from entry 1 on, and entry i stands
            // for m_existants[i - 1]: the third fee is entry 3, index 2.
            page->FinishVisible = rbExistant->isChecked() && i > 0;
            if (page->FinishVisible)
                m_etat.Frais = m_existants.value(i - 1);
            wizard->UpdateButtons();
        });
        p->OnCanHide = [this](bool forward) { return QuitteChoixType(forward); };
    }
    // ---- information
    p = wizard->AddPage(
        kPageInfos, QStringLiteral("Informations du type de frais"),
        QStringLiteral("Cette étape vous permet de renseigner les informations concernant le type "
                       "de frais"));
    {
        auto *form = new QFormLayout(p);
        edLibelle = AfEditObligatoire(p, "edLibelle");
        LieAColonne(edLibelle, QStringLiteral("FRAIS"), QStringLiteral("LIBELLE"), kLibelleFraisAuPlus);
        form->addRow(QStringLiteral("Libellé du type de frais :"), edLibelle);
        cmbTypeCompta = AfNomme(new QComboBox(p), "cmbTypeCompta");
        cmbTypeCompta->addItems(LibellesTypeComptabilisation);
        form->addRow(QStringLiteral("Type de comptabilisation :"), cmbTypeCompta);
        edMontant = AfEditMontant(p, "edMontant");
        lblMontant = new QLabel(QStringLiteral("Montant du frais :"), p);
        form->addRow(lblMontant, edMontant);
        dtpDateFrais = AfEditDate(p, "dtpDateFrais");
        form->addRow(QStringLiteral("Date du frais :"), dtpDateFrais);
        cmbCategorie = AfNomme(new QComboBox(p), "cmbCategorie");
        form->addRow(QStringLiteral("Catégorie :"), cmbCategorie);
        dtpDateEcheance = AfEditDate(p, "dtpDateEcheance");
        form->addRow(QStringLiteral("Date échéance :"), dtpDateEcheance);
        cbFacultatif = AfNomme(new QCheckBox(p), "cbFacultatif");
        form->addRow(QStringLiteral("Frais facultatif :"), cbFacultatif);
        cbPretLivre = AfNomme(new QCheckBox(p), "cbPretLivre");
        lblPretLivre = new QLabel(QStringLiteral("Frais lié au prêt des livres :"), p);
        form->addRow(lblPretLivre, cbPretLivre);
        cmbProfs = AfNomme(new QComboBox(p), "cmbProfs");
        lblProfs = new QLabel(QStringLiteral("Professeur concerné :"), p);
        form->addRow(lblProfs, cmbProfs);
        p->OnShow = [this](bool) {
            // A catalogue fee has its prices on the catalogue lines. The single amount is hidden
            // but set to 0, because LitPages reads hidden fields as well.
            const bool adaptatif = m_etat.Choix == TChoixFrais::Adaptatif;
            const bool catalogue = adaptatif && m_etat.TypeAdaptatif == kAdaptatifCatalogue;
            edMontant->setVisible(!catalogue);
            lblMontant->setVisible(!catalogue);
            if (catalogue)
                edMontant->setText(QStringLiteral("0"));
            cbPretLivre->setVisible(!adaptatif);
            lblPretLivre->setVisible(!adaptatif);
            cmbProfs->setVisible(!adaptatif);
            lblProfs->setVisible(!adaptatif);
            // In mode 0 the fee can be finished from this page; otherwise the user has to go on
            // along the route.
            wizard->Page(kPageInfos)->FinishVisible = m_etat.ModeClasses == 0;
        };
        p->OnCanHide = [this](bool forward) { return QuitteInfos(forward); };
    }
    // ---- composed
    p = wizard->AddPage(
        kPageCompose, QStringLiteral("Informations du frais composé"),
        QStringLiteral("Cette étape vous permet de renseigner le frais composé et ses frais simples"));
    {
        auto *l = new QVBoxLayout(p);
        auto *g1 = new QGroupBox(QStringLiteral("Détail du frais composé"), p);
        auto *f1 = new QFormLayout(g1);
        edLibelleCompose = AfEditObligatoire(g1, "edLibelleCompose");
        LieAColonne(edLibelleCompose, QStringLiteral("FRAIS"), QStringLiteral("LIBELLE"),
                    kLibelleFraisAuPlus);
        f1->addRow(QStringLiteral("Libellé du frais composé:"), edLibelleCompose);
        dtpDateCompose = AfEditDate(g1, "dtpDateCompose");
        f1->addRow(QStringLiteral("Date du frais :"), dtpDateCompose);
        cbFacultatifCompose =
            AfNomme(new QCheckBox(QStringLiteral("Frais facultatif"), g1), "cbFacultatifCompose");
        f1->addRow(QString(), cbFacultatifCompose);
        cmbCategorieComposer = AfNomme(new QComboBox(g1), "cmbCategorieComposer");
        f1->addRow(QStringLiteral("Catégorie :"), cmbCategorieComposer);
        l->addWidget(g1);
        auto *g2 = new QGroupBox(QStringLiteral("Détail du frais simple"), p);
        auto *f2 = new QFormLayout(g2);
        edLibelleSimple = AfNomme(new QLineEdit(g2), "edLibelleSimple");
        // A component is a simple fee: the same label as the information page's.
        LieAColonne(edLibelleSimple, QStringLiteral("FRAIS"), QStringLiteral("LIBELLE"), kLibelleFraisAuPlus);
        f2->addRow(QStringLiteral("Libellé du type de frais:"), edLibelleSimple);
        cmbTypeComptaCompose = AfNomme(new QComboBox(g2), "cmbTypeComptaCompose");
        cmbTypeComptaCompose->addItems(LibellesTypeComptabilisation);
        f2->addRow(QStringLiteral("Type de comptabilisation:"), cmbTypeComptaCompose);
        edMontantSimple = AfNomme(new QLineEdit(g2), "edMontantSimple");
        edMontantSimple->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), edMontantSimple));
        f2->addRow(QStringLiteral("Montant du frais:"), edMontantSimple);
        auto *h = new QHBoxLayout;
        btnAjouterComposant = AfNomme(new QPushButton(QStringLiteral("Ajouter"), g2), "btnAjouterComposant");
        btnSupprimerComposant =
            AfNomme(new QPushButton(QStringLiteral("Supprimer"), g2), "btnSupprimerComposant");
        h->addWidget(btnAjouterComposant);
        h->addWidget(btnSupprimerComposant);
        h->addStretch();
        f2->addRow(h);
        l->addWidget(g2);
        lvListeFrais = AfNomme(new QTreeWidget(p), "lvListeFrais");
        lvListeFrais->setRootIsDecorated(false);
        lvListeFrais->setHeaderLabels(
            {QStringLiteral("Libellé"), QStringLiteral("Type compta."), QStringLiteral("Montant")});
        l->addWidget(lvListeFrais, 1);
        // A blank label only flashes, while a rejected amount also brings a message. The entry
        // fields are emptied only after the component is accepted, so a refused one can be
        // corrected, and the cursor then returns to the label for the next.
        connect(btnAjouterComposant, &QPushButton::clicked, this, [this] {
            if (edLibelleSimple->text().trimmed().isEmpty()) {
                Refuse(edLibelleSimple, {});
                return;
            }
            if (!AjouteComposant(m_etat, edLibelleSimple->text(), edMontantSimple->text(),
                                 cmbTypeComptaCompose->currentIndex())) {
                Refuse(edMontantSimple, kAssistantMontantInvalide);
                return;
            }
            RemplitComposants();
            edLibelleSimple->clear();
            edMontantSimple->clear();
            cmbTypeComptaCompose->setCurrentIndex(0);
            edLibelleSimple->setFocus();
        });
        connect(btnSupprimerComposant, &QPushButton::clicked, this, [this] {
            // The row's position serves as the component's index, which holds because
            // RemplitComposants writes the rows in the order of the state. With no current row the
            // index is -1.
            RetireComposant(m_etat, lvListeFrais->indexOfTopLevelItem(lvListeFrais->currentItem()));
            RemplitComposants();
        });
        p->OnShow = [this](bool) { m_etat.ComposantsRetires.clear(); };
        p->OnCanHide = [this](bool forward) { return QuitteCompose(forward); };
    }
    // ---- years
    const int y = 0; // the captions are set once the year is known
    Q_UNUSED(y);
    p = wizard->AddPage(kPageAnnee, QStringLiteral("Frais à payer en plusieurs années"),
                        QStringLiteral("Indique si le frais porte sur plusieurs années"));
    {
        auto *l = new QVBoxLayout(p);
        auto *groupe = new QButtonGroup(p);
        // Button i stands for i + 1 years, which is how RemplitPages ticks it and LitPages reads
        // it back.
        for (int i = 0; i < 3; ++i) {
            rbAnnees[i] = new QRadioButton(p);
            rbAnnees[i]->setObjectName(QStringLiteral("rbAnnee%1").arg(i + 1));
            groupe->addButton(rbAnnees[i]);
            l->addWidget(rbAnnees[i]);
        }
        l->addStretch();
    }
    // ---- instalments
    p = wizard->AddPage(kPageEtalement, QStringLiteral("Etalement du paiement"),
                        QStringLiteral("Cette étape vous permet d'étaler le paiement du frais"));
    {
        auto *l = new QVBoxLayout(p);
        cbEtaler = AfNomme(
            new QCheckBox(
                QStringLiteral("Je souhaite étaler le paiement de ce frais en plusieurs versements"), p),
            "cbEtaler");
        l->addWidget(cbEtaler);
        auto *form = new QFormLayout;
        lblMontantDistribuer = AfNomme(new QLabel(p), "lblMontantDistribuer");
        form->addRow(QStringLiteral("Montant à distribuer :"), lblMontantDistribuer);
        edNbPaiements = AfNomme(new QSpinBox(p), "edNbPaiements");
        edNbPaiements->setRange(kVersementsMin, kEtalementsMax);
        edNbPaiements->setValue(kVersementsParDefaut);
        // The count changes by steps and not by typing: each change resizes the grid, and a
        // half-typed number could cut rows that are already filled in.
        edNbPaiements->findChild<QLineEdit *>()->setReadOnly(true);
        form->addRow(QStringLiteral("Nombre de paiements :"), edNbPaiements);
        l->addLayout(form);
        l->addWidget(new QLabel(QStringLiteral("Tableau de paiement :"), p));
        sgPaiement = AfNomme(new QTableWidget(0, 3, p), "sgPaiement");
        sgPaiement->setHorizontalHeaderLabels(
            {QStringLiteral("Date du paiement"), QString(), QStringLiteral("Montant")});
        sgPaiement->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        sgPaiement->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
        sgPaiement->setColumnWidth(1, 32);
        l->addWidget(sgPaiement, 1);
        // The amount, the count and the grid appear only while spreading is ticked. The grid keeps
        // its contents when hidden, so ticking again brings them back.
        connect(cbEtaler, &QCheckBox::toggled, this, [this](bool on) {
            for (QWidget *w : {static_cast<QWidget *>(lblMontantDistribuer),
                               static_cast<QWidget *>(edNbPaiements), static_cast<QWidget *>(sgPaiement)}) {
                w->setVisible(on);
                w->setEnabled(on);
            }
        });
        connect(edNbPaiements, &QSpinBox::valueChanged, this, [this](int n) { DimensionneGrille(n); });
        connect(sgPaiement, &QTableWidget::cellChanged, this,
                [this](int r, int c) { CaseGrilleChangee(r, c); });
        p->OnShow = [this](bool) { MontreEtalement(); };
        p->OnCanHide = [this](bool forward) { return QuitteEtalement(forward); };
    }
    // ---- pupils
    p = wizard->AddPage(
        kPageEleves, QStringLiteral("Les élèves concerné par ce frais"),
        QStringLiteral("Cette étape vous permet de cocher un ou plusieurs élèves concerné par ce "
                       "frais"));
    {
        auto *l = new QVBoxLayout(p);
        l->addWidget(
            new QLabel(QStringLiteral("Veuillez choisir le(s) élève(s) concerné(s) par le frais :"), p));
        tvEleve2 = AfNomme(new QTreeWidget(p), "tvEleve2");
        tvEleve2->setColumnCount(3);
        tvEleve2->setHeaderLabels({QStringLiteral("Classe - Nom de l'élève"),
                                   QStringLiteral("Nombre d'élève"), QStringLiteral("Implantation")});
        tvEleve2->setSelectionBehavior(QAbstractItemView::SelectRows);
        tvEleve2->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tvEleve2->header()->setSectionResizeMode(0, QHeaderView::Stretch);
        l->addWidget(tvEleve2, 1);
        auto *h = new QHBoxLayout;
        btnTousSelectionner =
            AfNomme(new QPushButton(QStringLiteral("Tous sélectionner"), p), "btnTousSelectionner");
        btnRienSelectionner =
            AfNomme(new QPushButton(QStringLiteral("Ne rien sélectionner"), p), "btnRienSelectionner");
        btnVueEleves = AfNomme(new QPushButton(QStringLiteral("Afficher les élèves sans les classes"), p),
                               "btnVueEleves");
        btnVueEleves->setCheckable(true);
        h->addWidget(btnTousSelectionner);
        h->addWidget(btnRienSelectionner);
        h->addWidget(btnVueEleves);
        h->addStretch();
        h->addWidget(new QLabel(QStringLiteral("Nombre d'élève concerné :"), p));
        lblNombreEleves = AfNomme(new QLabel(p), "lblNombreEleves");
        // Reserves room for a four-digit count, so that the controls beside it do not move as the
        // number grows.
        lblNombreEleves->setMinimumWidth(
            lblNombreEleves->fontMetrics().horizontalAdvance(QStringLiteral("0000 élèves")));
        h->addWidget(lblNombreEleves);
        l->addLayout(h);
        cbPaiement =
            AfNomme(new QCheckBox(QStringLiteral("Ajouter automatiquement un paiement en espèce pour tous "
                                                 "les élèves sélectionnés"),
                                  p),
                    "cbPaiement");
        l->addWidget(cbPaiement);
        // Column 0 holds the check boxes; writing a count in column 1 fires this signal too.
        // m_majArbre is up while the code itself changes rows, so NoeudCoche answers the user's
        // ticks only.
        connect(tvEleve2, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int colonne) {
            if (colonne == 0 && !m_majArbre)
                NoeudCoche(item);
        });
        connect(btnTousSelectionner, &QPushButton::clicked, this, [this] { CocheTout(true); });
        connect(btnRienSelectionner, &QPushButton::clicked, this, [this] { CocheTout(false); });
        connect(btnVueEleves, &QPushButton::toggled, this, [this](bool plat) {
            if (plat)
                BuildPupilList();
            else
                BuildClassTree();
        });
    }
    // ---- letter choice
    p = wizard->AddPage(kPageChoixDoc, QStringLiteral("Choix concernant un document associé a ce frais"),
                        QStringLiteral("Cette étape vous permet d'associer un courrier au frais"));
    {
        auto *l = new QVBoxLayout(p);
        auto *groupe = new QButtonGroup(p);
        for (int i = 0; i < 3; ++i) {
            rbDocuments[i] = new QRadioButton(p);
            rbDocuments[i]->setObjectName(QStringLiteral("rbDocument%1").arg(i));
            groupe->addButton(rbDocuments[i]);
            l->addWidget(rbDocuments[i]);
            connect(rbDocuments[i], &QRadioButton::toggled, this, [this](bool on) {
                if (on)
                    ChoixDocument();
            });
        }
        l->addStretch();
        p->OnShow = [this](bool) {
            // The wording follows the letter already stored with the fee being changed. A new fee
            // counts as having none, so its first choice reads "do not create" and not "delete".
            const int type =
                m_etat.Modification && m_etat.Frais ? m_etat.Frais->TYPE_DOCUMENT : kDocumentAucun;
            const bool simple = type == kDocumentSimple, virement = type == kDocumentVirement;
            rbDocuments[0]->setText(type == kDocumentAucun
                                        ? QStringLiteral("Je ne souhaite pas créer un courrier.")
                                        : QStringLiteral("Je souhaite supprimer mon courrier."));
            rbDocuments[1]->setText(simple     ? QStringLiteral("Je souhaite conserver mon courrier simple.")
                                    : virement ? QStringLiteral("Je souhaite créer un courrier simple")
                                               : QStringLiteral("Je souhaite créer un courrier simple."));
            rbDocuments[2]->setText(
                virement ? QStringLiteral("Je souhaite conserver mon courrier avec un bulletin de virement.")
                         : QStringLiteral("Je souhaite créer un courrier avec un bulletin de virement."));
            // The tick follows the state and not the stored fee, so a choice made earlier in the
            // wizard is still there on coming back to the page.
            const int i = m_etat.TypeDocument == kDocumentSimple     ? 1
                          : m_etat.TypeDocument == kDocumentVirement ? 2
                                                                     : 0;
            rbDocuments[i]->setChecked(true);
            // setChecked is silent when the button is already ticked, so the route is set here by
            // a direct call.
            ChoixDocument();
            // LitPages brings ElevesCoches up to date, and only then are the ids turned into the
            // pupils whose letters Terminer prints. An id that the school does not find is left
            // out.
            LitPages();
            m_elevesLettres.clear();
            for (int id : m_etat.ElevesCoches)
                if (TEleve *e = m_ecole ? m_ecole->GetEleveById(id) : nullptr)
                    m_elevesLettres << e;
        };
    }
    // ---- letter
    p = wizard->AddPage(kPageEditDoc, QStringLiteral("Création du document associé au frais"),
                        QStringLiteral("Cette étape vous permet de rédiger le courrier"));
    {
        auto *l = new QVBoxLayout(p);
        editeur = AfNomme(new TEditeurCourrier(p), "editeur");
        editeur->SetChamps(ChampsEleveCourrier({
            {QStringLiteral("Numero de versement"), QStringLiteral("[NoVersement]")},
            {QStringLiteral("Montant du versement"), QStringLiteral("[MontantVersement]")},
            {QStringLiteral("Date du versement"), QStringLiteral("[DateVersement]")},
            {QStringLiteral("Libellé du frais"), QStringLiteral("[LibelleFrais]")},
            {QStringLiteral("Montant du frais"), QStringLiteral("[MontantFrais]")},
            {QStringLiteral("Date du jour"), QStringLiteral("[DateJour]")},
        }));
        auto *hm = new QHBoxLayout;
        hm->addWidget(new QLabel(QStringLiteral("Document type :"), p));
        cmbDocumentType = AfNomme(new QComboBox(p), "cmbDocumentType");
        hm->addWidget(cmbDocumentType, 1);
        cbEnregistrerModele = AfNomme(
            new QCheckBox(QStringLiteral("Je souhaite enregistrer ce document comme document type"), p),
            "cbEnregistrerModele");
        hm->addWidget(cbEnregistrerModele);
        l->addLayout(hm);
        l->addWidget(editeur, 1);
        // activated answers the user's choice only. With currentIndexChanged, refilling the list
        // in RemplitModeles would replace the letter being written.
        connect(cmbDocumentType, &QComboBox::activated, this, [this](int i) { ModeleChoisi(i); });
        connect(cbEnregistrerModele, &QCheckBox::clicked, this, [this](bool on) {
            if (on)
                EnregistreModele();
        });
        auto *h = new QHBoxLayout;
        cbCoordonnees =
            AfNomme(new QCheckBox(QStringLiteral("Imprimer les coordonnées de l'élève"), p), "cbCoordonnees");
        btnApercu = AfNomme(new QPushButton(QStringLiteral("Aperçu avant impression"), p), "btnApercu");
        h->addWidget(cbCoordonnees);
        h->addStretch();
        h->addWidget(btnApercu);
        l->addLayout(h);
        connect(btnApercu, &QPushButton::clicked, this, [this] {
            LitPages();
            // The first pupil of the tree, ticked or not.
            QList<TEleve *> premier;
            // When the first class has no pupil, the preview is asked for with an empty list.
            if (!m_arbre.isEmpty() && !m_arbre.first().Eleves.isEmpty())
                premier << m_arbre.first().Eleves.first();
            AfficheLettresFrais(EtatLettres(), premier, m_ecole);
        });
    }
    // ---- printing
    p = wizard->AddPage(kPageImpression, QStringLiteral("Choix concernant l'impression "),
                        QStringLiteral("Cette étape vous permet d'imprimer les courriers"));
    {
        auto *l = new QVBoxLayout(p);
        cbImprimer = AfNomme(
            new QCheckBox(QStringLiteral("Je souhaite imprimer mes courriers maintenant"), p), "cbImprimer");
        rbMontantTotal = AfNomme(
            new QRadioButton(
                QStringLiteral("Le bulletin de virement devra indiquer le montant total du frais"), p),
            "rbMontantTotal");
        rbSansMontant =
            AfNomme(new QRadioButton(
                        QStringLiteral("Le bulletin de virement ne devra pas indiquer de montant total"), p),
                    "rbSansMontant");
        rbVersementPrecis =
            AfNomme(new QRadioButton(
                        QStringLiteral("Le bulletin de virement correspondra à un versement précis :"), p),
                    "rbVersementPrecis");
        cmbVersement = AfNomme(new QComboBox(p), "cmbVersement");
        for (QWidget *w : {static_cast<QWidget *>(cbImprimer), static_cast<QWidget *>(rbMontantTotal),
                           static_cast<QWidget *>(rbSansMontant), static_cast<QWidget *>(rbVersementPrecis),
                           static_cast<QWidget *>(cmbVersement)})
            l->addWidget(w);
        l->addStretch();
        // The choices about the transfer form make sense only when letters are to be printed now
        // and carry such a form; otherwise all four controls are hidden.
        auto choix = [this] {
            const bool montrer = cbImprimer->isChecked() && m_etat.TypeDocument == kDocumentVirement;
            for (QWidget *w :
                 {static_cast<QWidget *>(rbMontantTotal), static_cast<QWidget *>(rbSansMontant),
                  static_cast<QWidget *>(rbVersementPrecis), static_cast<QWidget *>(cmbVersement)})
                w->setVisible(montrer);
        };
        // Each time printing is ticked the choice starts again at the total amount, so that one of
        // the three options is selected.
        connect(cbImprimer, &QCheckBox::toggled, this, [this, choix](bool on) {
            if (on)
                rbMontantTotal->setChecked(true);
            choix();
        });
        connect(rbVersementPrecis, &QRadioButton::toggled, this, [this](bool on) {
            if (!on)
                return;
            // The list is made again at each tick, because the number of instalments may have
            // changed on an earlier page. Entry 0 means all of them and entry i the i-th: with
            // three instalments there are four entries, and without spreading only the first.
            cmbVersement->clear();
            cmbVersement->addItem(QStringLiteral("Tous les versements"));
            const int n = m_etat.Etaler ? BorneVersements(m_etat.NbVersements) : 0;
            for (int i = 1; i <= n; ++i)
                cmbVersement->addItem(i == 1 ? QStringLiteral("1er versement")
                                             : QString::number(i) + QStringLiteral("e versement"));
            cmbVersement->setCurrentIndex(0);
        });
        // MontreImpression may move the tick away from the single instalment; the controls are
        // shown or hidden after that.
        p->OnShow = [this, choix](bool) {
            MontreImpression();
            choix();
        };
    }
    // ---- adaptive choice
    p = wizard->AddPage(kPageChoixAdapt, QStringLiteral("Sélection du choix adaptatif"),
                        QStringLiteral("Cette étape vous permet de choisir le type de frais adaptatif"));
    {
        auto *l = new QVBoxLayout(p);
        rbPointage =
            AfNomme(new QRadioButton(QStringLiteral("Ce frais est un frais de pointage par date (ex : "
                                                    "piscine)"),
                                     p),
                    "rbPointage");
        rbCatalogue =
            AfNomme(new QRadioButton(QStringLiteral("Ce frais a différents prix (ex : photo,vente,etc)"), p),
                    "rbCatalogue");
        l->addWidget(rbPointage);
        l->addWidget(rbCatalogue);
        l->addStretch();
        // Sets type, route and amount together: 0 for a catalogue, empty for a fee by date so that
        // its amount is typed. It listens to clicked, which setChecked does not fire, so ticking a
        // button from Init does not wipe the amount of the fee being changed.
        auto route = [this] {
            m_etat.TypeAdaptatif = rbCatalogue->isChecked() ? kAdaptatifCatalogue : kAdaptatifPointage;
            wizard->SetRoute(m_etat.TypeAdaptatif == kAdaptatifCatalogue ? kRouteAdaptatifCatalogue
                                                                         : kRouteAdaptatif);
            edMontant->setText(m_etat.TypeAdaptatif == kAdaptatifCatalogue ? QStringLiteral("0") : QString());
        };
        connect(rbPointage, &QRadioButton::clicked, this, route);
        connect(rbCatalogue, &QRadioButton::clicked, this, route);
        p->OnShow = [this](bool) {
            if (!rbCatalogue->isChecked())
                rbPointage->setChecked(true);
        };
    }
    // ---- catalogue
    p = wizard->AddPage(kPageCatalogue, QStringLiteral("Remplissage du catalogue"),
                        QStringLiteral("Veuillez noter les sous frais lié au frais adaptatif principal :"));
    {
        auto *form = new QFormLayout(p);
        lblLibellePrincipal = AfNomme(new QLabel(p), "lblLibellePrincipal");
        form->addRow(QStringLiteral("Libellé principal :"), lblLibellePrincipal);
        hgAdaptatif = AfNomme(new QTableWidget(kLignesCatalogue, 2, p), "hgAdaptatif");
        hgAdaptatif->setHorizontalHeaderLabels({QStringLiteral("Libellé"), QStringLiteral("Montant")});
        hgAdaptatif->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
        form->addRow(hgAdaptatif);
        // Read again at each show, so a label changed on the information page appears here.
        p->OnShow = [this](bool) { lblLibellePrincipal->setText(edLibelle->text()); };
    }
    // ---- teachers
    p = wizard->AddPage(
        kPageProfesseurs, QStringLiteral("Attribution des professeurs"),
        QStringLiteral("Cette étape vous permet d'assigner des professeurs au frais de pointage"));
    {
        auto *form = new QFormLayout(p);
        form->addRow(new QLabel(QStringLiteral("Professeur(s) concerné(s) :"), p));
        for (int i = 0; i < 5; ++i) {
            cmbProf[i] = new QComboBox(p);
            cmbProf[i]->setObjectName(QStringLiteral("cmbProf%1").arg(i + 1));
            btnEnleverProf[i] = new QPushButton(QStringLiteral("Enlever cour concerné"), p);
            btnEnleverProf[i]->setObjectName(QStringLiteral("btnEnleverProf%1").arg(i + 1));
            btnEnleverProf[i]->hide();
            auto *h = new QHBoxLayout;
            h->addWidget(cmbProf[i], 1);
            h->addWidget(btnEnleverProf[i]);
            form->addRow(h);
            QComboBox *c = cmbProf[i];
            QPushButton *b = btnEnleverProf[i];
            // The button is visible only beside a chosen teacher. Clicking it selects entry 0,
            // "Aucun professeur", and this same signal then hides it.
            connect(c, &QComboBox::currentIndexChanged, b, [b](int index) { b->setVisible(index > 0); });
            connect(b, &QPushButton::clicked, c, [c] { c->setCurrentIndex(0); });
        }
    }
    // ---- end
    p = wizard->AddPage(kPageFin, QStringLiteral("Fin de l'assistant"),
                        QStringLiteral("Résumé des actions qui vont être effectuées :"));
    {
        auto *l = new QVBoxLayout(p);
        memoResume = AfNomme(new QTextEdit(p), "memoResume");
        memoResume->setReadOnly(true);
        l->addWidget(memoResume, 1);
        l->addWidget(new QLabel(QStringLiteral("Insertion des frais:"), p));
        pbInsertion = AfNomme(new QProgressBar(p), "pbInsertion");
        l->addWidget(pbInsertion);
        p->FinishVisible = true;
        p->OnShow = [this](bool) { MontreFin(); };
    }
}

// Call it before the dialog is shown. The state is filled first, then the widgets, then the tree,
// then the route. Without a fee the wizard opens on the choice of kind, where mode 0 offers a
// pupil's account only "existing" or "new". With a fee it opens on the page PageOuverture gives,
// and the kind is fixed.
void TFrmAssistantFrais::Init(TEcole *ecole, TFrais *frais, TEleve *eleve, int modeClasses)
{
    m_ecole = ecole;
    InitialiseAssistant(m_etat, ecole, frais, eleve, modeClasses, GlobalParams.FRAIS_ADAP,
                        GlobalParams.FRAI_QUANT);
    RemplitPages();
    // Has to be filled before the tree is built, since BuildClassTree ticks the pupils it finds in
    // this set.
    m_coches = QSet<int>(m_etat.ElevesCoches.cbegin(), m_etat.ElevesCoches.cend());
    if (m_ecole)
        BuildClassTree();
    wizard->SetRoute(m_etat.Route);
    m_pageOuverture = PageOuverture(m_etat);
    TWizardPage *kind = wizard->Page(kPageChoixType);
    if (!frais) {
        if (modeClasses == 0) {
            // From a pupil's account: attach to a fee or create one.
            rbCompose->hide();
            rbAdaptatif->hide();
            rbSimple->setText(QStringLiteral("Créer un nouveau frais"));
            rbExistant->show();
            cmbFraisExistants->hide();
            // Nothing is ticked yet, so neither Next nor Finish is offered until ChoixType or the
            // list of fees allows one of them.
            kind->NextEnabled = false;
            kind->FinishVisible = false;
            // Nothing comes before the choice of the pupil's account.
            wizard->btnPrecedent->hide();
            // Coming back to this page must hide the button again, because QuitteChoixType shows
            // it for the pages that follow.
            kind->OnShow = [this](bool) { wizard->btnPrecedent->hide(); };
        } else {
            rbExistant->hide();
            cmbFraisExistants->hide();
            // Fires toggled and so runs ChoixType: the kind, ModeClasses and the route are set
            // before the page appears.
            rbSimple->setChecked(true);
            // The adaptive and the composed kinds are not offered together: with FRAIS_ADAP set
            // the adaptive one takes the other's place.
            if (GlobalParams.FRAIS_ADAP) {
                rbCompose->hide();
                rbAdaptatif->show();
            } else {
                rbAdaptatif->hide();
            }
        }
        wizard->ShowPage(kPageChoixType);
    } else {
        rbExistant->hide();
        cmbFraisExistants->hide();
        // The kind shown is the fee's own; its route was chosen from the fee.
        const QString route = m_etat.Route;
        // Ticking the kind runs ChoixType, which computes another route; hence the copy taken
        // above and put back below. The catalogue and date buttons have no such effect, as their
        // handler listens to clicks.
        if (m_etat.Choix == TChoixFrais::Adaptatif) {
            rbAdaptatif->setChecked(true);
            rbCatalogue->setChecked(m_etat.TypeAdaptatif == kAdaptatifCatalogue);
            rbPointage->setChecked(m_etat.TypeAdaptatif != kAdaptatifCatalogue);
            // A catalogue fee cannot be turned into a fee by date, while the opposite change stays
            // open.
            rbPointage->setEnabled(m_etat.TypeAdaptatif != kAdaptatifCatalogue);
        } else {
            (m_etat.Choix == TChoixFrais::Compose ? rbCompose : rbSimple)->setChecked(true);
        }
        m_etat.Route = route;
        wizard->SetRoute(m_etat.Route);
        wizard->ShowPage(m_pageOuverture);
        // The page opened first has no way back: the kind stays.
        wizard->btnPrecedent->setEnabled(false);
        // Wraps the page's own check instead of replacing it: going back is refused, and going
        // forward still asks the former handler if there was one. The old handler is copied into
        // the capture before the new one takes its place.
        wizard->Page(m_pageOuverture)->OnCanHide =
            [suite = wizard->Page(m_pageOuverture)->OnCanHide](bool forward) {
                return forward && (!suite || suite(forward));
            };
    }
    // A fee already paid by someone takes no more cash for everyone.
    if (frais && m_ecole && m_ecole->GetPaiementsEleves()->HasPaymentsForFee(*frais))
        cbPaiement->setEnabled(false);
}

// Copies the state to the widgets, the reverse of LitPages. A field added to one has to be added
// to the other, or its value is lost on the first pass through the wizard.
void TFrmAssistantFrais::RemplitPages()
{
    const TEtatAssistantFrais &e = m_etat;
    edLibelle->setText(e.Libelle);
    // Only a deposit selects entry 1; any other accounting type shows entry 0.
    cmbTypeCompta->setCurrentIndex(e.TypeComptabilisation == kComptabilisationCaution ? 1 : 0);
    cmbTypeComptaCompose->setCurrentIndex(0);
    edMontant->setText(e.Montant);
    dtpDateFrais->setDate(e.DateFrais.ToDate());
    dtpDateEcheance->setDate(e.DateEcheance.ToDate());
    cbFacultatif->setChecked(e.Facultatif);
    cbPretLivre->setChecked(e.PretLivre);
    edLibelleCompose->setText(e.LibelleCompose);
    dtpDateCompose->setDate(e.DateCompose.ToDate());
    cbFacultatifCompose->setChecked(e.FacultatifCompose);
    cbCoordonnees->setChecked(e.AvecAdresse);
    // The letter is kept as RTF, as the prints read it.
    if (e.Contenu.trimmed().isEmpty() || !ReadRtf(OctetsRtf(e.Contenu), *editeur->reDocument->document()))
        editeur->reDocument->setPlainText(e.Contenu);
    // Categories.
    m_categories = std::make_unique<TCategoriesFrais>();
    // Both lists hold the same categories with the id as data. "Aucune" carries 0, which is the
    // "none" value that AfChoisitId and AfIdChoisi expect at entry 0.
    for (QComboBox *c : {cmbCategorie, cmbCategorieComposer}) {
        c->clear();
        c->addItem(QStringLiteral("Aucune"), 0);
        for (int i = 0; i < m_categories->Count(); ++i)
            c->addItem(m_categories->GetItem(i)->LIBELLE, m_categories->GetItem(i)->Id);
    }
    AfChoisitId(cmbCategorie, e.CategorieId);
    AfChoisitId(cmbCategorieComposer, e.CategorieComposeId);
    RemplitProfs(cmbProfs, e.ProfesseurSimple);
    for (int i = 0; i < 5; ++i)
        RemplitProfs(cmbProf[i], e.Professeurs[i]);
    // Years.
    const int y = m_ecole ? m_ecole->AnneeScolaire : Clock::Today().Year();
    // A school year is named after its first calendar year: 2024 gives 2024-2025, and the
    // three-year choice then runs from 2024-2025 to 2026-2027.
    auto annee = [](int a) { return QStringLiteral("%1-%2").arg(a).arg(a + 1); };
    rbAnnees[0]->setText(QStringLiteral("L'année scolaire ") + annee(y));
    rbAnnees[1]->setText(QStringLiteral("2 années scolaires : ") + annee(y) + QStringLiteral(" à ") +
                         annee(y + 1));
    rbAnnees[2]->setText(QStringLiteral("3 années scolaires : ") + annee(y) + QStringLiteral(" à ") +
                         annee(y + 2));
    // The clamp keeps the index inside the three buttons: a count of 0 ticks the first and a count
    // of 5 the third.
    rbAnnees[std::clamp(e.Annees, 1, 3) - 1]->setChecked(true);
    // Instalments.
    cbEtaler->setChecked(e.Etaler);
    // setChecked says nothing when the box already has this value, and the grid would then keep
    // the wrong visibility. The signal is sent by hand so that its handler runs in any case.
    Q_EMIT cbEtaler->toggled(e.Etaler);
    edNbPaiements->setValue(e.NbVersements);
    // setValue resizes the grid only when the count really changes. With the default count no
    // signal comes and the grid would still have no rows, so it is sized here before its cells are
    // used.
    DimensionneGrille(e.NbVersements);
    // Keeps CaseGrilleChangee from judging the stored texts while they are being put in.
    m_grilleMaj = true;
    for (int i = 0; i < e.NbVersements && i < kEtalementsMax; ++i) {
        sgPaiement->item(i, 0)->setText(AfTexteDate(e.Versements[i].Date));
        sgPaiement->item(i, 2)->setText(e.Versements[i].Montant);
    }
    m_grilleMaj = false;
    RemplitComposants();
    RemplitModeles(0);
    // Catalogue: samples until the user types.
    for (int i = 0; i < kLignesCatalogue; ++i)
        for (int c = 0; c < 2; ++c)
            hgAdaptatif->setItem(
                i, c, new QTableWidgetItem(c == 0 ? e.Catalogue[i].Libelle : e.Catalogue[i].Montant));
    // Unless an adaptive fee is being changed, the first two lines show samples. They vanish when
    // the current cell first moves, and LitPages ignores them if the grid was not touched.
    if (!e.Modification || e.Choix != TChoixFrais::Adaptatif) {
        hgAdaptatif->item(0, 0)->setText(QStringLiteral("Ex : Gauffre au sucre"));
        hgAdaptatif->item(1, 0)->setText(QStringLiteral("Ex : Gauffre au chocolat"));
        // The first cell is compared with the sample text, so once the samples are gone or
        // overtyped, moving about the grid erases nothing.
        connect(hgAdaptatif, &QTableWidget::currentCellChanged, this, [this] {
            if (hgAdaptatif->item(0, 0)->text() == QStringLiteral("Ex : Gauffre au sucre")) {
                hgAdaptatif->item(0, 0)->setText(QString());
                hgAdaptatif->item(1, 0)->setText(QString());
            }
        });
    }
    // Existing fees of mode 0.
    cmbFraisExistants->clear();
    // The fees follow the prompt in the order of m_existants; the page's handler depends on this
    // to find the fee from the entry.
    cmbFraisExistants->addItem(QStringLiteral("Veuillez sélectionner un frais"));
    m_existants = m_ecole ? FraisExistants(*m_ecole, e.Eleve) : QList<TFrais *>{};
    for (const TFrais *f : m_existants)
        cmbFraisExistants->addItem(f->LIBELLE);
}

// Refills the list of letter models and selects `choisi`, with 0 for the prompt. The collection is
// created on first need; if it cannot be read it is dropped, the list keeps only its prompt, and a
// later call tries again.
void TFrmAssistantFrais::RemplitModeles(int choisi)
{
    cmbDocumentType->clear();
    cmbDocumentType->addItem(QStringLiteral("Veuillez sélectionner un document type"), 0);
    TDocUserLines modeles;
    try {
        if (!m_modeles)
            m_modeles = std::make_unique<TDocUsers>();
        m_modeles->ListByType(dcFraisScolaire, modeles);
    } catch (const Exception &) {
        // Without the models the letter is still written by hand.
        m_modeles.reset();
        return;
    }
    // Models whose id is at or below kFirstSchoolDocUserId are left out of the list.
    for (const auto &m : modeles)
        if (m.second->Id > kFirstSchoolDocUserId)
            cmbDocumentType->addItem(m.first, m.second->Id);
    AfChoisitId(cmbDocumentType, choisi);
}

// Choosing the prompt empties the letter and allows saving it as a model again. Choosing a model
// replaces the letter's text and locks that box, since the text then already is a model.
void TFrmAssistantFrais::ModeleChoisi(int index)
{
    if (index <= 0) {
        editeur->reDocument->clear();
        cbEnregistrerModele->setEnabled(true);
        return;
    }
    const TDocUser *m = m_modeles ? m_modeles->FindById(cmbDocumentType->itemData(index).toInt()) : nullptr;
    if (!m)
        return;
    const QByteArray rtf = m->GetContent();
    // A content that is not readable as RTF is shown as plain text, so an older or simpler model
    // can still be used.
    if (rtf.isEmpty() || !ReadRtf(rtf, *editeur->reDocument->document()))
        editeur->reDocument->setPlainText(QString::fromLatin1(rtf));
    cbEnregistrerModele->setEnabled(false);
}

// Asks for a name, then saves the record before its content, so no content is written when the
// record could not be saved. On success the list is filled again with the new model selected; the
// letter itself is not touched.
void TFrmAssistantFrais::EnregistreModele()
{
    QInputDialog box(this);
    box.setWindowTitle(QStringLiteral("Nom du document"));
    box.setLabelText(QStringLiteral("Veuillez indiquer le nom du nouveau document"));
    // Proposes the fee's own label: the one typed on the composed page for a composed fee, and the
    // information page's for the other kinds.
    box.setTextValue(edLibelle->isVisible() || m_etat.Choix != TChoixFrais::Compose
                         ? edLibelle->text()
                         : edLibelleCompose->text());
    const bool ok = ShowModal(box) == QDialog::Accepted && !box.textValue().trimmed().isEmpty();
    // Unticked whatever the answer: the box works as a button, and a later tick must be able to
    // open the question again.
    cbEnregistrerModele->setChecked(false);
    if (!ok)
        return;
    if (!m_modeles)
        m_modeles = std::make_unique<TDocUsers>();
    auto *m = new TDocUser;
    m->Libelle = box.textValue().trimmed();
    m->TypeDoc = dcFraisScolaire;
    m->TypeEnvoi = kDocUserCourrier;
    m->Adresse = cbCoordonnees->isChecked();
    try {
        m_modeles->Add(m);
        if (!m_modeles->Save())
            return;
        m->SaveContent(WriteRtf(*editeur->reDocument->document()));
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    RemplitModeles(m->Id);
}

// Obsolete teachers are not listed, so an `id` that belongs to one selects "Aucun professeur".
// Without a school the list holds that line alone.
void TFrmAssistantFrais::RemplitProfs(QComboBox *c, int id)
{
    c->clear();
    c->addItem(QStringLiteral("Aucun professeur"), 0);
    if (m_ecole)
        if (TProfesseurs *profs = m_ecole->GetProfesseurs())
            for (int i = 0; i < profs->Count(); ++i)
                if (const TProfesseur *p = profs->GetItem(i); !p->OBSOLETE)
                    c->addItem(p->NOM + QLatin1Char(' ') + p->PRENOM, p->Id);
    AfChoisitId(c, id);
}

// Redraws the list from the state, one row per component in the same order, because the removal
// button turns a row's position into an index. The tree owns the rows and deletes them on clear.
void TFrmAssistantFrais::RemplitComposants()
{
    lvListeFrais->clear();
    for (const TComposantSaisi &c : m_etat.Composants)
        new QTreeWidgetItem(lvListeFrais,
                            {c.Libelle, LibellesTypeComptabilisation.value(c.TypeComptabilisation),
                             FormatMontantCourt(c.Montant)});
}

// Turns the ticked kind into state, buttons and route. An existing fee has no further page, so it
// can only be finished, and only once one is chosen; the other kinds can only go on. It runs on
// each tick and again when the page is left forward.
void TFrmAssistantFrais::ChoixType()
{
    TWizardPage *kind = wizard->Page(kPageChoixType);
    if (rbExistant->isChecked()) {
        m_etat.Choix = TChoixFrais::Existant;
        cmbFraisExistants->show();
        kind->NextEnabled = false;
        kind->FinishVisible = cmbFraisExistants->currentIndex() > 0;
        // This route is fixed, so the method returns here and does not ask RouteDuChoix for one.
        wizard->SetRoute(kRouteFraisIndividuel);
        return;
    }
    kind->FinishVisible = false;
    kind->NextEnabled = true;
    if (rbSimple->isChecked()) {
        m_etat.Choix = TChoixFrais::Simple;
        // From an account this leads to the full creation, the pupil ticked.
        m_etat.ModeClasses = 1;
        // Forgets an existing fee picked earlier on this page, so that a new one is created. When
        // a fee is being changed, it is kept.
        if (!m_etat.Modification)
            m_etat.Frais = nullptr;
        cmbFraisExistants->setCurrentIndex(0);
        cmbFraisExistants->hide();
        lblProgression->show();
        TickGivenPupil();
    } else if (rbCompose->isChecked()) {
        m_etat.Choix = TChoixFrais::Compose;
    } else if (rbAdaptatif->isChecked()) {
        m_etat.Choix = TChoixFrais::Adaptatif;
        lblProgression->hide();
    }
    // Comes last because RouteDuChoix works from the state that the branches above have just set.
    m_etat.Route = RouteDuChoix(m_etat, GlobalParams.FRAI_QUANT);
    wizard->SetRoute(m_etat.Route);
}

// Lets the user leave in either direction. Going forward applies the kind again: after coming back
// from a later page the route may have been changed there, while the unchanged tick sends no
// signal.
bool TFrmAssistantFrais::QuitteChoixType(bool forward)
{
    if (forward)
        ChoixType();
    wizard->btnPrecedent->show();
    return true;
}

// Flashes the field, gives it the focus, then shows the message. Either part may be missing: a
// null field brings only the message, an empty message only the flash.
void TFrmAssistantFrais::Refuse(QWidget *champ, const QString &message)
{
    if (champ) {
        const QString avant = champ->styleSheet();
        champ->setStyleSheet(kAfStyleRefus);
        // The field is also the timer's context, so if it is destroyed within the 250 ms the
        // restoring step is dropped and does not touch a dead widget.
        QTimer::singleShot(250, champ, [champ, avant] { champ->setStyleSheet(avant); });
        champ->setFocus();
    }
    if (!message.isEmpty())
        ShowWarning(message);
}

// Going back is always allowed. Going forward, the widgets are read first, because VerifieInfos
// judges the state. The refusal names its field by object name; a name that matches nothing gives
// null, which Refuse accepts.
bool TFrmAssistantFrais::QuitteInfos(bool forward)
{
    if (!forward)
        return true;
    LitPages();
    const TRefusPage r = VerifieInfos(m_etat);
    if (r.Accepte())
        return true;
    Refuse(findChild<QWidget *>(r.Champ), r.Message);
    return false;
}

// Works like QuitteInfos, except that the components are in the state already: the add and remove
// buttons change them there, and LitPages does not read the list.
bool TFrmAssistantFrais::QuitteCompose(bool forward)
{
    if (!forward)
        return true;
    LitPages();
    const TRefusPage r = VerifieCompose(m_etat);
    if (r.Accepte())
        return true;
    Refuse(findChild<QWidget *>(r.Champ), r.Message);
    return false;
}

// Brings the grid to n rows. Rows kept hold on to their contents and rows cut lose theirs: going
// from 3 to 5 creates rows 3 and 4, counted from 0. Both items must be created for each new row,
// because LitPages and OuvreCalendrier use them without testing for null.
void TFrmAssistantFrais::DimensionneGrille(int n)
{
    const int avant = sgPaiement->rowCount();
    m_grilleMaj = true;
    sgPaiement->setRowCount(n);
    for (int i = avant; i < n; ++i) {
        sgPaiement->setItem(i, 0, new QTableWidgetItem);
        sgPaiement->setItem(i, 2, new QTableWidgetItem);
        auto *b = new QPushButton(QStringLiteral("..."), sgPaiement);
        b->setObjectName(QStringLiteral("btnCalendrier%1").arg(i + 1));
        sgPaiement->setCellWidget(i, 1, b);
        // The row is found from the button at the time of the click, so it does not depend on the
        // index the row had when it was made.
        connect(b, &QPushButton::clicked, this, [this, b] {
            for (int r = 0; r < sgPaiement->rowCount(); ++r)
                if (sgPaiement->cellWidget(r, 1) == b)
                    OuvreCalendrier(r);
        });
    }
    m_grilleMaj = false;
}

// Judges what the user typed, or what the calendar wrote. An empty cell is accepted, while
// 12/13/2024 is erased because there is no month 13. The flag is raised around the erasing, or
// changing the text would call this method again.
void TFrmAssistantFrais::CaseGrilleChangee(int ligne, int colonne)
{
    if (m_grilleMaj)
        return;
    QTableWidgetItem *item = sgPaiement->item(ligne, colonne);
    if (!item || item->text().trimmed().isEmpty())
        return;
    bool ok = true;
    if (colonne == 0) {
        AfLitDate(item->text(), &ok);
    } else if (colonne == 2) {
        Currency m;
        ok = LitMontantAssistant(item->text(), m);
    }
    if (!ok) {
        // What is no date or amount does not stay in the grid.
        m_grilleMaj = true;
        item->setText(QString());
        m_grilleMaj = false;
        sgPaiement->setCurrentCell(ligne, colonne);
    }
}

// Opens at the row's date when it can be read, otherwise at a zero date. The chosen day is written
// in the format that AfLitDate reads, and passes through CaseGrilleChangee like typed text.
// Cancelling leaves the cell alone.
void TFrmAssistantFrais::OuvreCalendrier(int ligne)
{
    bool ok = false;
    const TDateTime depart = AfLitDate(sgPaiement->item(ligne, 0)->text(), &ok);
    TFrmCalendar calendrier(this, ok ? depart : TDateTime());
    if (ShowModal(calendrier) != QDialog::Accepted)
        return;
    sgPaiement->item(ligne, 0)->setText(AfTexteDate(calendrier.Date()));
}

// Shows the information page's amount as typed, read again each time the page opens, so it follows
// a change made there.
void TFrmAssistantFrais::MontreEtalement()
{
    lblMontantDistribuer->setText(edMontant->text() + QStringLiteral(" €"));
}

// All the refusals are shown one after the other, where the information and composed pages report
// a single one. The page is left only when the list is empty.
bool TFrmAssistantFrais::QuitteEtalement(bool forward)
{
    if (!forward)
        return true;
    LitPages();
    const QStringList refus = VerifieEtalement(m_etat);
    for (const QString &m : refus)
        ShowWarning(m);
    return refus.isEmpty();
}

// The route depends on the letter type, so the type goes into the state first and RouteDuDocument
// works from it. With neither letter button ticked the type is "none".
void TFrmAssistantFrais::ChoixDocument()
{
    m_etat.TypeDocument = rbDocuments[1]->isChecked()   ? kDocumentSimple
                          : rbDocuments[2]->isChecked() ? kDocumentVirement
                                                        : kDocumentAucun;
    m_etat.Route = RouteDuDocument(m_etat);
    wizard->SetRoute(m_etat.Route);
}

// Without spreading there is no instalment to name: the choice is locked, and if it was ticked
// before, the tick moves to the total amount.
void TFrmAssistantFrais::MontreImpression()
{
    const bool etale = m_etat.Etaler;
    rbVersementPrecis->setEnabled(etale);
    if (!etale && rbVersementPrecis->isChecked())
        rbMontantTotal->setChecked(true);
}

// Reads the ticks of the class rows. The flat view has no such rows, so the set is empty there,
// and casting its rows' missing data would give null classes.
QSet<const TClasse *> TFrmAssistantFrais::ClassesCochees() const
{
    QSet<const TClasse *> out;
    if (btnVueEleves->isChecked())
        return out;
    for (int i = 0; i < tvEleve2->topLevelItemCount(); ++i) {
        QTreeWidgetItem *c = tvEleve2->topLevelItem(i);
        if (c->checkState(0) == Qt::Checked)
            out << static_cast<const TClasse *>(c->data(0, kAfRoleClasse).value<void *>());
    }
    return out;
}

// The summary is written for an adaptive fee or when ModeClasses is 1; in other cases the text is
// left blank. The pages are read first so that it shows the latest entries.
void TFrmAssistantFrais::MontreFin()
{
    LitPages();
    QStringList lignes;
    if (m_etat.Choix == TChoixFrais::Adaptatif || m_etat.ModeClasses == 1)
        lignes = ResumeAssistant(m_etat, m_arbre, ClassesCochees(), !btnVueEleves->isChecked());
    memoResume->setPlainText(lignes.join(QLatin1Char('\n')));
    memoResume->moveCursor(QTextCursor::Start);
    // One step per ticked pupil, and at least one: a range from 0 to 0 would make Qt show a busy
    // bar instead of an empty one.
    pbInsertion->setRange(0, std::max(1, int(m_etat.ElevesCoches.size())));
    pbInsertion->setValue(0);
}

// ---- the pupils' tree ---------------------------------------------------------

void TFrmAssistantFrais::BuildClassTree()
{
    // Filling the rows fires itemChanged for each tick. With the flag up these do not reach
    // NoeudCoche, which would take them for the user's and change m_coches.
    m_majArbre = true;
    tvEleve2->clear();
    tvEleve2->headerItem()->setText(1, QStringLiteral("Nombre d'élève"));
    // m_arbre is replaced each time a view is built, and LitPages walks it too: a ticked pupil who
    // is not in it does not reach the saved list. Without a school it is empty.
    m_arbre = m_ecole ? ArbreElevesAssistant(*m_ecole, GlobalVar.AfficherSortis) : QList<TClasseArbre>{};
    for (const TClasseArbre &c : m_arbre) {
        auto *noeud = new QTreeWidgetItem(
            tvEleve2, {c.Classe->GetLibelle(), QString(), c.Classe->GetLibelleImplantation()});
        // Kept as an untyped pointer so that QVariant can hold it; ClassesCochees casts it back.
        // The row does not own the class.
        noeud->setData(0, kAfRoleClasse, QVariant::fromValue(static_cast<void *>(c.Classe)));
        int coches = 0;
        for (TEleve *e : c.Eleves) {
            auto *f = new QTreeWidgetItem(noeud, {NomEleveAssistant(*e)});
            f->setData(0, kAfRoleObjet, e->ELEVE_ID);
            const bool coche = m_coches.contains(e->ELEVE_ID);
            coches += coche;
            f->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
        }
        // A class is ticked when all its pupils are: 24 of 25 leaves it unticked. A class without
        // pupils comes out ticked, since 0 equals 0.
        noeud->setCheckState(0, coches == c.Eleves.size() ? Qt::Checked : Qt::Unchecked);
        noeud->setText(1, TexteNombreClasse(coches));
    }
    tvEleve2->expandAll();
    m_majArbre = false;
    MajNombres();
}

// The flat view: one top-level row per pupil, with the class name in column 1, where the other
// view shows a count. No row gets a class pointer, so NoeudCoche and the total treat each one as a
// pupil.
void TFrmAssistantFrais::BuildPupilList()
{
    m_majArbre = true;
    tvEleve2->clear();
    tvEleve2->headerItem()->setText(1, QStringLiteral("Classe"));
    m_arbre = m_ecole ? ArbreElevesAssistant(*m_ecole, GlobalVar.AfficherSortis) : QList<TClasseArbre>{};
    for (const TClasseArbre &c : m_arbre)
        for (TEleve *e : c.Eleves) {
            auto *f = new QTreeWidgetItem(tvEleve2, {NomEleveAssistant(*e), c.Classe->GetLibelle(),
                                                     c.Classe->GetLibelleImplantation()});
            f->setData(0, kAfRoleObjet, e->ELEVE_ID);
            f->setCheckState(0, m_coches.contains(e->ELEVE_ID) ? Qt::Checked : Qt::Unchecked);
        }
    m_majArbre = false;
    MajNombres();
}

// Adds the account's pupil to the set and builds the current view again so that the tick shows.
// Adding the same id twice changes nothing, so ChoixType may call this more than once.
void TFrmAssistantFrais::TickGivenPupil()
{
    if (!m_etat.Eleve)
        return;
    m_coches.insert(m_etat.Eleve->ELEVE_ID);
    m_arbreTouche = true;
    if (btnVueEleves->isChecked())
        BuildPupilList();
    else
        BuildClassTree();
}

// Follows a tick made by the user. A class passes its state on to all its pupils, a pupil's row
// concerns that pupil alone. The set is updated together with the rows, because the next view is
// built from the set.
void TFrmAssistantFrais::NoeudCoche(QTreeWidgetItem *item)
{
    m_majArbre = true;
    m_arbreTouche = true;
    const bool coche = item->checkState(0) == Qt::Checked;
    const bool classe = item->data(0, kAfRoleClasse).isValid();
    if (classe) {
        for (int i = 0; i < item->childCount(); ++i) {
            item->child(i)->setCheckState(0, item->checkState(0));
            const int id = item->child(i)->data(0, kAfRoleObjet).toInt();
            if (coche)
                m_coches.insert(id);
            else
                m_coches.remove(id);
        }
    } else {
        const int id = item->data(0, kAfRoleObjet).toInt();
        if (coche)
            m_coches.insert(id);
        else
            m_coches.remove(id);
    }
    m_majArbre = false;
    MajNombres();
}

// Refreshes the count of each class, then the total. The first part is skipped in the flat view,
// where column 1 holds the class name and must not be overwritten.
void TFrmAssistantFrais::MajNombres()
{
    if (!btnVueEleves->isChecked()) {
        // The flag's former value is put back instead of being lowered, so a caller that had
        // raised it still finds it raised.
        const bool maj = m_majArbre;
        m_majArbre = true;
        for (int i = 0; i < tvEleve2->topLevelItemCount(); ++i) {
            QTreeWidgetItem *c = tvEleve2->topLevelItem(i);
            int n = 0;
            for (int j = 0; j < c->childCount(); ++j)
                n += c->child(j)->checkState(0) == Qt::Checked;
            c->setText(1, TexteNombreClasse(n));
        }
        m_majArbre = maj;
    }
    // As long as the tree has not been touched and no one is ticked, the total stays blank; after
    // that, it is written even when it is zero.
    if (!m_arbreTouche && m_coches.isEmpty()) {
        lblNombreEleves->clear();
        return;
    }
    int n = 0;
    // Class rows carry no pupil id and are passed over: a ticked class of 20 pupils counts for 20,
    // not 21.
    for (QTreeWidgetItemIterator it(tvEleve2); *it; ++it)
        n += (*it)->data(0, kAfRoleObjet).isValid() && (*it)->checkState(0) == Qt::Checked;
    lblNombreEleves->setText(TexteNombreEleves(n));
}

// Ticks or unticks all the rows of the current view, class rows included, but only pupils' ids go
// into the set. The flag stays up for the whole loop, so the totals are worked out once at the
// end.
void TFrmAssistantFrais::CocheTout(bool coche)
{
    m_majArbre = true;
    m_arbreTouche = true;
    for (QTreeWidgetItemIterator it(tvEleve2); *it; ++it) {
        (*it)->setCheckState(0, coche ? Qt::Checked : Qt::Unchecked);
        if ((*it)->data(0, kAfRoleObjet).isValid()) {
            if (coche)
                m_coches.insert((*it)->data(0, kAfRoleObjet).toInt());
            else
                m_coches.remove((*it)->data(0, kAfRoleObjet).toInt());
        }
    }
    m_majArbre = false;
    MajNombres();
}

// ---- reading and Terminer -------------------------------------------------------

void TFrmAssistantFrais::LitPages()
{
    // Reads the fields of all the pages, shown or not, so any page can call it. Whatever is kept
    // in the state alone, such as the components or the letter type, is not touched here.
    TEtatAssistantFrais &e = m_etat;
    e.Libelle = edLibelle->text();
    e.TypeComptabilisation = std::max(cmbTypeCompta->currentIndex(), 0);
    e.Montant = edMontant->text();
    e.DateFrais = TDateTime::FromDate(dtpDateFrais->date());
    e.DateEcheance = TDateTime::FromDate(dtpDateEcheance->date());
    e.Facultatif = cbFacultatif->isChecked();
    e.PretLivre = cbPretLivre->isChecked();
    e.CategorieId = AfIdChoisi(cmbCategorie);
    e.ProfesseurSimple = AfIdChoisi(cmbProfs);
    for (int i = 0; i < 5; ++i)
        e.Professeurs[i] = AfIdChoisi(cmbProf[i]);
    e.LibelleCompose = edLibelleCompose->text();
    e.DateCompose = TDateTime::FromDate(dtpDateCompose->date());
    e.FacultatifCompose = cbFacultatifCompose->isChecked();
    e.CategorieComposeId = AfIdChoisi(cmbCategorieComposer);
    e.Annees = rbAnnees[2]->isChecked() ? 3 : rbAnnees[1]->isChecked() ? 2 : 1;
    e.Etaler = cbEtaler->isChecked();
    e.NbVersements = BorneVersements(edNbPaiements->value());
    // All the slots are written, not only the visible ones: lowering the count by two clears the
    // two slots whose rows are gone, so no old date or amount remains in the state.
    for (int i = 0; i < kEtalementsMax; ++i) {
        const bool ligne = i < sgPaiement->rowCount();
        bool ok = false;
        e.Versements[i].Date = ligne ? AfLitDate(sgPaiement->item(i, 0)->text(), &ok) : TDateTime();
        e.Versements[i].Montant = ligne ? sgPaiement->item(i, 2)->text() : QString();
    }
    e.AvecAdresse = cbCoordonnees->isChecked();
    // An empty editor is stored as an empty text, since RTF written for an empty document would
    // still hold its header and look like a letter. Otherwise the RTF bytes are kept as Latin-1,
    // one character per byte.
    e.Contenu = editeur->reDocument->document()->isEmpty()
                    ? QString()
                    : QString::fromLatin1(WriteRtf(*editeur->reDocument->document()));
    e.ImprimerCourriers = cbImprimer->isChecked();
    // The loop stops at the shorter of the grid and the state's list. A cell without an item reads
    // as empty.
    for (int i = 0; i < kLignesCatalogue && i < e.Catalogue.size(); ++i) {
        e.Catalogue[i].Libelle = hgAdaptatif->item(i, 0) ? hgAdaptatif->item(i, 0)->text() : QString();
        e.Catalogue[i].Montant = hgAdaptatif->item(i, 1) ? hgAdaptatif->item(i, 1)->text() : QString();
    }
    // The samples are no catalogue line.
    if (e.Catalogue.size() > 1 && e.Catalogue[0].Libelle == QStringLiteral("Ex : Gauffre au sucre")) {
        // The first line decides for both, as the two samples are set and erased together.
        e.Catalogue[0].Libelle.clear();
        e.Catalogue[1].Libelle.clear();
    }
    // Rebuilt in the tree's order, with each id once even if a pupil appears in several classes.
    // This is the list that the summary and the progress bar use.
    e.ElevesCoches.clear();
    for (const TClasseArbre &c : m_arbre)
        for (const TEleve *el : c.Eleves)
            if (m_coches.contains(el->ELEVE_ID) && !e.ElevesCoches.contains(el->ELEVE_ID))
                e.ElevesCoches << el->ELEVE_ID;
    // A disabled box counts as unticked, so no cash payment is added for a fee that already has
    // payments, whatever tick it shows.
    e.PaiementEspeces = cbPaiement->isEnabled() && cbPaiement->isChecked();
}

// Gathers what the letters need. Most of it comes from the state, so LitPages has to run just
// before; the transfer form's options are read from their buttons, as the state does not hold
// them.
TEtatLettresFrais TFrmAssistantFrais::EtatLettres() const
{
    const TEtatAssistantFrais &e = m_etat;
    TEtatLettresFrais l;
    l.FraisId = e.Frais ? e.Frais->Id : 0;
    l.LibelleFrais = e.Choix == TChoixFrais::Compose ? e.LibelleCompose : e.Libelle;
    l.AvecVirement = e.TypeDocument == kDocumentVirement;
    l.MontantVirement = rbVersementPrecis->isChecked() ? MontantVirementVersement
                        : rbSansMontant->isChecked()   ? MontantVirementAucun
                                                       : MontantVirementTotal;
    // The list is filled only once the single-instalment choice has been ticked. The marker tells
    // a list that was not filled from index 0, which means all the instalments.
    l.VersementChoisi = cmbVersement->count() == 0 ? kVersementListeVide : cmbVersement->currentIndex();
    l.MontantTexte = e.Montant;
    l.Compose = e.Choix == TChoixFrais::Compose;
    for (const TComposantSaisi &c : e.Composants)
        l.Composants << c.Montant;
    // Only a simple fee that is spread has a schedule. Instalments are numbered from 1, so slot 0
    // of the state becomes instalment 1.
    if (e.Etaler && e.Choix == TChoixFrais::Simple)
        for (int i = 0; i < BorneVersements(e.NbVersements); ++i)
            l.Echeancier << TVersementLettre{i + 1, e.Versements[i].Montant,
                                             AfTexteDate(e.Versements[i].Date)};
    l.Contenu = e.Contenu;
    l.Coordonnees = e.AvecAdresse;
    return l;
}

// Reads the pages a last time, saves, then does what needs the saved fee: tell the caller, print,
// update the account, close. Without a school, after an exception or with a result that is not Ok
// it returns false and the dialog stays open with its entries.
bool TFrmAssistantFrais::Terminer()
{
    if (!m_ecole)
        return false;
    LitPages();
    pbInsertion->setValue(0);
    TResultatAssistant r;
    try {
        r = SaveAll(m_etat);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return false;
    }
    if (!r.Ok || !r.Frais)
        return false;
    pbInsertion->setValue(pbInsertion->maximum());
    m_enregistre = r.Frais;
    if (OnFraisEnregistre)
        OnFraisEnregistre();
    // The route is tested as well as the box: printing may have been ticked before the user went
    // back and chose a route without the printing page. The pupils are those gathered when the
    // letter choice was last shown.
    if (m_etat.ModeClasses == 1 && m_etat.ImprimerCourriers && m_etat.TypeDocument != kDocumentAucun &&
        PagesRoute(m_etat.Route).contains(kPageImpression))
        AfficheLettresFrais(EtatLettres(), m_elevesLettres, m_ecole);
    // A fee that has a parent does not become the account's current one. Nothing is set either
    // when the wizard was not opened for a pupil.
    if (Compte && m_etat.Eleve && r.Frais->FRAIS_PARENT_ID == 0)
        Compte->FraisCourant = r.Frais;
    QDialog::accept();
    return true;
}
