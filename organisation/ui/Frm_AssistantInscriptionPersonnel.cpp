/*
 * Guides the engagement of a staff member: a paged wizard gathers identity, address, bank,
 * diploma, household, career and medical data, then stores them in one transaction. Two smaller
 * dialogs each hand back a new diploma or relative, which the wizard owns beside its grid rows
 * until the save. Initialise must run before ShowModal, because it supplies the school and the
 * lists behind the combos. Finishing goes through Enregistre, which fills the member from the
 * widgets, and the ticked engagement documents are shown once that save has succeeded. The two
 * identification numbers are recomputed whenever one of their parts changes.
 */
#include "organisation/ui/Frm_AssistantInscriptionPersonnel.h"

#include "kiosks/Class_RepasMachine.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/SaveTransaction.h"
#include "core/base/Clock.h"
#include "core/base/DateParsing.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/Class_Communes.h"
#include "model/school/Class_ListesDiplomes.h"
#include "model/school/Class_MdpDiplome.h"
#include "model/school/Class_MdpInfoFamille.h"
#include "model/school/Class_Personnel.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/SchoolCombos.h"
#include "organisation/Class_CodeEtatCivil.h"
#include "organisation/Class_ListeCentreSante.h"
#include "organisation/Class_ListeLocalite.h"
#include "platform/ui/WizardPages.h"
#include "shell/Frm_Main.h"
#include "students/LecteurEid.h"
#include "students/PreInscriptionIdentite.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Looked up with findText in the country combos, which by default matches the whole text and its
// case. It must therefore be spelled as the combo entries are; a miss gives -1 and leaves the
// combo without a selection.
const QString kAsPersBelgique = QStringLiteral("BELGIQUE");

// Only digits and backspace reach the typed parts of the numbers.
void AsPersFiltreChiffres(QChar &key)
{
    // isDigit also accepts digits of other scripts, so the test below 128 keeps 0 to 9 alone. The
    // numbers are later converted with toULongLong and toInt, which do not read those other
    // digits. A refused key becomes the null character.
    if (!(key.isDigit() && key.unicode() < 128) && key != u'\b')
        key = QChar();
}

// These small builders give the widget its parent, which owns and deletes it, and an object name,
// by which findChild or a style sheet can reach it.
QLineEdit *AsPersEdit(QWidget *parent, const char *nom, int longueur = 0)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nom));
    // A length of 0 means no explicit limit here, so the line edit keeps Qt's own default.
    if (longueur > 0)
        e->setMaxLength(longueur);
    return e;
}

QComboBox *AsPersCombo(QWidget *parent, const char *nom)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(nom));
    return c;
}

QRadioButton *AsPersRadio(QWidget *parent, const char *nom, const QString &texte)
{
    auto *r = new QRadioButton(texte, parent);
    r->setObjectName(QLatin1String(nom));
    return r;
}

QLabel *AsPersLabel(QWidget *parent, const char *nom = nullptr)
{
    auto *l = new QLabel(parent);
    if (nom)
        l->setObjectName(QLatin1String(nom));
    return l;
}

// For the parts of a number that the wizard computes. The user can neither type in them nor tab to
// them, while setText from the code still works.
QLineEdit *AsPersLectureSeule(QWidget *parent, const char *nom)
{
    QLineEdit *e = AsPersEdit(parent, nom);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    return e;
}

// Starts with no rows; AsPersAjouteLigne appends them. Cells cannot be edited, because the grid
// only mirrors objects held elsewhere and an edit in a cell would not reach them.
QTableWidget *AsPersGrille(QWidget *parent, const char *nom, const QStringList &colonnes)
{
    auto *g = new QTableWidget(0, int(colonnes.size()), parent);
    g->setObjectName(QLatin1String(nom));
    g->setHorizontalHeaderLabels(colonnes);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->verticalHeader()->hide();
    return g;
}

// Texts beyond the last column are dropped, and columns without a text stay empty. The diploma
// grid relies on the second case: it has six columns and receives three texts.
void AsPersAjouteLigne(QTableWidget *grille, const QStringList &textes)
{
    const int ligne = grille->rowCount();
    grille->insertRow(ligne);
    for (int c = 0; c < textes.size() && c < grille->columnCount(); ++c)
        grille->setItem(ligne, c, new QTableWidgetItem(textes[c]));
}

// A typed date, 0 when the text is not one.
TDateTime AsPersDate(const QLineEdit *edit)
{
    return StrToDateDefault(edit->text().trimmed(), TDateTime());
}

// The engagement documents, in the order of their page.
struct AsPersDocument
{
    // Object name of the check box made for the document; the caption below is UTF-8 and doubles
    // as the title of the printed letter.
    const char *objet;
    const char *libelle;
    const char *modele; // none for the medical certificate
};

// The position in this table is the key that ties things together: cbDocuments gets its boxes in
// the same order, and the print order lists these same positions. Inserting or moving a row
// therefore means renumbering the print order. Position 8 has no template and does not appear
// there.
const AsPersDocument kAsPersDocuments[] = {
    {"cbCF12", "CF12", "EngagementCF12"},
    {"cbDeclarationCumul", "Déclatation de cumul", "EngagementDeclarationCumul"},
    {"cbPE50", "PE 50", "EngagementPE50"},
    {"cbPE51", "PE 51", "EngagementPE51"},
    {"cbAllocationFoyer", "Allocation Foyer-résidence", "EngagementAllocationFoyerResidence"},
    {"cbPrestationSerment", "Prestation de serment", "EngagementPrestationSerment"},
    {"cbFicheSignaletique", "Fiche signalétique", "EngagementFicheSignaletique"},
    {"cbPeculeJeuneDiplome", "Demande de pécule de vacances pour jeune diplômé", "EngagementPeculeJeuneDiplome"},
    {"cbCertimed", "Certimed", nullptr},
};

// The documents follow one another in the order of their captions.
const int kAsPersOrdreImpression[] = {4, 0, 1, 7, 6, 2, 3, 5};

// Shared by the wizard page, each report and the composite that groups them, so the three show the
// same title.
const QString kAsPersTitreDocuments = QStringLiteral("Documents d'engagement");

// A letter a member: the school's letterhead, the document's title, who the
// member is, the place and date, the member's signature.
QByteArray AsPersModeleEngagement(const QString &nom, const QString &titre)
{
    // The bracketed words are placeholders resolved at print time from two sources. The school's
    // fields and the day's date come from SetVariable, while NOM, PRENOM and DATENAISSANCE come
    // from the NAME=value texts of the data tree. A name changed here must change in
    // ImprimeDocumentsEngagement as well.
    TDocumentLayout d(nom, titre);
    TLetterhead entete;
    entete.Nom = QStringLiteral("[NomEcole]");
    entete.Adresse = QStringLiteral("[AdresseEcole]");
    entete.Localite = QStringLiteral("[CPEcole] [LocaliteEcole]");
    entete.Telephone = QStringLiteral("Tél. : [TelephoneEcole]");
    d.Letter(QStringLiteral("MasterDataSet"), entete);
    d.Paragraph(QStringLiteral("[PRENOM] [NOM], né(e) le [DATENAISSANCE]."));
    d.DatePlace(QStringLiteral("[LocaliteEcole], le [DateJourLong]."));
    d.Signature(QStringLiteral("Signature du membre du personnel"), QStringLiteral("[PRENOM] [NOM]"));
    return SchoolOrBuiltInTemplate(nom, d.Json());
}

} // namespace

// ---------------------------------------------------------------------------
// TFrmMdpAjoutFamille

TFrmMdpAjoutFamille::TFrmMdpAjoutFamille(TListesLocalites *localites, QWidget *parent) : QDialog(parent)
{
    // Builds all fields in one two-column grid. The list of localities is read during construction
    // only and is not kept, so it has to be filled before the dialog is made.
    setObjectName(QStringLiteral("FrmMdpAjoutFamille"));
    setWindowTitle(QStringLiteral("Situation familiale"));
    auto *grille = new QGridLayout(this);
    int ligne = 0;
    // Puts a caption and its field on the next free row, then moves the row counter on. The label
    // is returned for the one caller that must hide it together with its field.
    auto place = [&](const QString &libelle, QWidget *champ) {
        auto *l = new QLabel(libelle, this);
        grille->addWidget(l, ligne, 0);
        grille->addWidget(champ, ligne++, 1);
        return l;
    };
    edNom = AsPersEdit(this, "edNom");
    place(QStringLiteral("Nom :"), edNom);
    edPrenom = AsPersEdit(this, "edPrenom");
    place(QStringLiteral("Prénom :"), edPrenom);
    cmbTypeParente = AsPersCombo(this, "cmbTypeParente");
    // The position in this list is what Resultat stores as the category, so the order of
    // TypesCategorieParente is part of the stored data.
    for (const char *type : TypesCategorieParente)
        cmbTypeParente->addItem(QString::fromUtf8(type));
    place(QStringLiteral("Type de parenté :"), cmbTypeParente);
    edLienParente = AsPersEdit(this, "edLienParente");
    lblLienParente = place(QStringLiteral("Lien de parenté :"), edLienParente);
    dtpDateNaissance = new QDateEdit(this);
    dtpDateNaissance->setObjectName(QStringLiteral("dtpDateNaissance"));
    dtpDateNaissance->setCalendarPopup(true);
    dtpDateNaissance->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // A date edit cannot be empty, so today is the starting value, and it is also what gets stored
    // when the user leaves the field alone.
    dtpDateNaissance->setDate(Clock::Today().ToDate());
    place(QStringLiteral("Date de naissance :"), dtpDateNaissance);
    edLieuNaissance = AsPersEdit(this, "edLieuNaissance");
    place(QStringLiteral("Lieu de naissance :"), edLieuNaissance);
    edAdresse = AsPersEdit(this, "edAdresse");
    place(QStringLiteral("Adresse :"), edAdresse);
    edNumero = AsPersEdit(this, "edNumero");
    place(QStringLiteral("Numéro :"), edNumero);
    edBoite = AsPersEdit(this, "edBoite");
    // Ties each text field to the table column it will be stored in. The fields must exist by now,
    // which is why the box number is created above although its row is placed afterwards.
    LieAColonne(edNom, QStringLiteral("MDP_INFO_FAMILLE"), QStringLiteral("NOM"));
    LieAColonne(edPrenom, QStringLiteral("MDP_INFO_FAMILLE"), QStringLiteral("PRENOM"));
    LieAColonne(edLienParente, QStringLiteral("MDP_INFO_FAMILLE"), QStringLiteral("LIEN_PARENTE"));
    LieAColonne(edLieuNaissance, QStringLiteral("MDP_INFO_FAMILLE"), QStringLiteral("LIEU_NAISSANCE"));
    LieAColonne(edAdresse, QStringLiteral("MDP_INFO_FAMILLE"), QStringLiteral("ADRESSE"));
    LieAColonne(edNumero, QStringLiteral("MDP_INFO_FAMILLE"), QStringLiteral("NUMERO"));
    LieAColonne(edBoite, QStringLiteral("MDP_INFO_FAMILLE"), QStringLiteral("BOITE"));
    place(QStringLiteral("Boîte :"), edBoite);
    cmbLocalite = AsPersCombo(this, "cmbLocalite");
    // The user may type to search: suggestions match anywhere in the label, and NoInsert keeps the
    // typed text from becoming a new entry. The text can thus differ from every entry, which
    // Resultat has to check.
    cmbLocalite->setEditable(true);
    cmbLocalite->setInsertPolicy(QComboBox::NoInsert);
    cmbLocalite->completer()->setFilterMode(Qt::MatchContains);
    cmbLocalite->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // Without a list of localities the combo simply stays empty and no locality can be chosen.
    if (localites) {
        QList<QPair<QString, int>> lignes;
        for (int i = 0; i < localites->Count(); ++i)
            lignes.append({TListesLocalites::GetLibelleComplet(*localites->GetLocalite(i)),
                           localites->GetLocalite(i)->Id});
        // Sorts the labels by the rules of the user's language. Each id travels in the pair with
        // its label, so sorting cannot mix them up, and entries with equal labels keep the order
        // of the source list.
        std::stable_sort(lignes.begin(), lignes.end(),
                         [](const auto &a, const auto &b) { return a.first.localeAwareCompare(b.first) < 0; });
        for (const auto &[texte, id] : lignes)
            cmbLocalite->addItem(texte, id);
    }
    // Qt selects the first entry as soon as one is added to an empty combo. Without this reset, a
    // relative would get the first locality of the list by default.
    cmbLocalite->setCurrentIndex(-1);
    place(QStringLiteral("Localité :"), cmbLocalite);

    // Each question gets its own container and button group, so that choosing an answer to one
    // does not uncheck the answer to another. The buttons are created on the dialog and move under
    // their container here.
    auto groupe = [&](const QString &libelle, std::initializer_list<QRadioButton *> boutons) {
        auto *box = new QWidget(this);
        auto *h = new QHBoxLayout(box);
        h->setContentsMargins(0, 0, 0, 0);
        auto *g = new QButtonGroup(box);
        for (QRadioButton *b : boutons) {
            b->setParent(box);
            h->addWidget(b);
            g->addButton(b);
        }
        place(libelle, box);
    };
    rbHandicapeNon = AsPersRadio(this, "rbHandicapeNon", QStringLiteral("Non"));
    rbHandicapeOui = AsPersRadio(this, "rbHandicapeOui", QStringLiteral("Oui"));
    groupe(QStringLiteral("Handicapé :"), {rbHandicapeNon, rbHandicapeOui});
    rbAChargeNon = AsPersRadio(this, "rbAChargeNon", QStringLiteral("Non"));
    rbAChargeOui = AsPersRadio(this, "rbAChargeOui", QStringLiteral("Oui"));
    groupe(QStringLiteral("A charge :"), {rbAChargeNon, rbAChargeOui});
    rbAllocationNon = AsPersRadio(this, "rbAllocationNon", QStringLiteral("Non"));
    rbAllocationOui = AsPersRadio(this, "rbAllocationOui", QStringLiteral("Oui"));
    rbAllocationConjoint = AsPersRadio(this, "rbAllocationConjoint", QStringLiteral("Oui conjoint"));
    groupe(QStringLiteral("Allocation :"), {rbAllocationNon, rbAllocationOui, rbAllocationConjoint});
    // One answer per group is checked from the start, so a group is never left without one: not
    // handicapped, dependent, no allowance.
    rbHandicapeNon->setChecked(true);
    rbAChargeOui->setChecked(true);
    rbAllocationNon->setChecked(true);

    auto *boutons = new QHBoxLayout;
    btnAjouter = new QPushButton(QStringLiteral("Ajouter"), this);
    btnAjouter->setObjectName(QStringLiteral("btnAjouter"));
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addStretch(1);
    boutons->addWidget(btnAjouter);
    boutons->addWidget(btnAnnuler);
    // After the last call to place, the counter already stands on the next free row, so the
    // buttons land under the fields and span both columns.
    grille->addLayout(boutons, ligne, 0, 1, 2);
    connect(btnAjouter, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
    connect(cmbTypeParente, &QComboBox::currentIndexChanged, this, [this] { cmbTypeParenteChange(); });
    connect(this, &QDialog::finished, this, [this] { FormClose(); });
}

void TFrmMdpAjoutFamille::FormShow()
{
    // The constructor has usually left the combo at position 0 already, and Qt sends no signal
    // when the index does not change. The handler is therefore called directly; otherwise the
    // relation field would still be visible when the dialog opens.
    cmbTypeParente->setCurrentIndex(0);
    cmbTypeParenteChange();
    edNom->setFocus();
}

void TFrmMdpAjoutFamille::FormClose()
{
    // Nothing is kept by the dialog itself: the caller reads it first.
}

void TFrmMdpAjoutFamille::cmbTypeParenteChange()
{
    // Only "Autre" and "Autre + 65ans" say what the relation is.
    const bool lien = cmbTypeParente->currentIndex() >= 2;
    // Positions 0 and 1, and also -1 for no choice, hide the relation. It is emptied as well, so
    // that text typed before the category was changed does not come back when the field is shown
    // again.
    lblLienParente->setVisible(lien);
    edLienParente->setVisible(lien);
    if (!lien)
        edLienParente->clear();
}

// Reads the widgets into a new object that the caller must own. It works after the dialog has
// closed, since closing hides the widgets and leaves their contents alone. Fields not set here
// keep the defaults of TInfoFamille.
TInfoFamille *TFrmMdpAjoutFamille::Resultat() const
{
    auto *f = new TInfoFamille;
    f->NOM = edNom->text().trimmed();
    f->PRENOM = edPrenom->text().trimmed();
    // An index of -1 would turn into 255 once cast to an unsigned byte, so no choice is brought up
    // to 0 first.
    f->TYPE_CATEGORIE_PARENTE = std::uint8_t(std::max(0, cmbTypeParente->currentIndex()));
    // isHidden tells whether this field was hidden on purpose. A test with isVisible would fail
    // here: once the dialog is closed none of its fields is visible, and the relation would be
    // lost each time.
    f->LIEN_PARENTE = edLienParente->isHidden() ? QString() : edLienParente->text().trimmed();
    f->DATE_NAISSANCE = TDateTime::FromDate(dtpDateNaissance->date());
    f->LIEU_NAISSANCE = edLieuNaissance->text().trimmed();
    f->ADRESSE = edAdresse->text().trimmed();
    f->NUMERO = edNumero->text().trimmed();
    f->BOITE = edBoite->text().trimmed();
    const int i = cmbLocalite->currentIndex();
    // In an editable combo the index can still point to an earlier choice while the text has been
    // changed. The id is taken only when both agree; free text leaves LOCALITE_ID at its default.
    if (i >= 0 && cmbLocalite->itemText(i) == cmbLocalite->currentText())
        f->LOCALITE_ID = cmbLocalite->itemData(i).toInt();
    f->FLG_HANDICAPE = rbHandicapeOui->isChecked();
    f->FLG_A_CHARGE = rbAChargeOui->isChecked();
    // 0 for no allowance, 1 for yes, 2 when the spouse receives it. btnPositifClick uses the same
    // values as positions in its table of captions.
    f->TYPE_ALLOCATION_FAMILIALE = rbAllocationConjoint->isChecked() ? 2 : rbAllocationOui->isChecked() ? 1 : 0;
    return f;
}

// ---------------------------------------------------------------------------
// TFrmMdpAjoutDiplome

TFrmMdpAjoutDiplome::TFrmMdpAjoutDiplome(QWidget *parent)
    : QDialog(parent), m_trouves(new QList<TDiplomeTrouve>)
{
    // Searches diplomas by text, lists the matches and adds the details of the award. The matches
    // live in m_trouves, and each tree row carries only its position in that list.
    setObjectName(QStringLiteral("FrmMdpAjoutDiplome"));
    setWindowTitle(QStringLiteral("Choix de diplômes"));
    auto *colonne = new QVBoxLayout(this);
    auto *recherche = new QHBoxLayout;
    recherche->addWidget(new QLabel(QStringLiteral("Diplômes :"), this));
    edDiplome = AsPersEdit(this, "edDiplome");
    recherche->addWidget(edDiplome, 1);
    btnRechercher = new QPushButton(QStringLiteral("Rechercher"), this);
    btnRechercher->setObjectName(QStringLiteral("btnRechercher"));
    recherche->addWidget(btnRechercher);
    colonne->addLayout(recherche);
    tvDiplome = new QTreeWidget(this);
    tvDiplome->setObjectName(QStringLiteral("tvDiplome"));
    tvDiplome->setHeaderLabels({QStringLiteral("Catégorie"), QStringLiteral("Libellé")});
    tvDiplome->setRootIsDecorated(false);
    colonne->addWidget(tvDiplome, 1);

    auto *bas = new QGridLayout;
    int ligne = 0;
    auto place = [&](const QString &libelle, QWidget *champ) {
        bas->addWidget(new QLabel(libelle, this), ligne, 0);
        bas->addWidget(champ, ligne++, 1);
    };
    dtpDateObtention = new QDateEdit(this);
    dtpDateObtention->setObjectName(QStringLiteral("dtpDateObtention"));
    dtpDateObtention->setCalendarPopup(true);
    dtpDateObtention->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtpDateObtention->setDate(Clock::Today().ToDate());
    place(QStringLiteral("Date d'optention :"), dtpDateObtention);
    edDiplomeLangue = AsPersEdit(this, "edDiplomeLangue");
    edDiplomeLangue->setText(QStringLiteral("Français"));
    place(QStringLiteral("Diplome langue :"), edDiplomeLangue);
    edOptionPhilosophique = AsPersEdit(this, "edOptionPhilosophique");
    LieAColonne(edDiplomeLangue, QStringLiteral("MDP_DIPLOMES"), QStringLiteral("DIPLOME_LANGUE"));
    LieAColonne(edOptionPhilosophique, QStringLiteral("MDP_DIPLOMES"), QStringLiteral("OPTION_PHILOSOPHIQUE"));
    place(QStringLiteral("Option philosophique :"), edOptionPhilosophique);
    cmbEtablissement = AsPersCombo(this, "cmbEtablissement");
    place(QStringLiteral("Etablissement :"), cmbEtablissement);
    cmbTitrePedagogique = AsPersCombo(this, "cmbTitrePedagogique");
    place(QStringLiteral("Titre pédagogique :"), cmbTitrePedagogique);
    mmNotes = new QPlainTextEdit(this);
    mmNotes->setObjectName(QStringLiteral("mmNotes"));
    LieAColonne(mmNotes, QStringLiteral("MDP_DIPLOMES"), QStringLiteral("NOTES"));
    place(QStringLiteral("Notes :"), mmNotes);
    colonne->addLayout(bas);

    auto *boutons = new QHBoxLayout;
    btnAjouter = new QPushButton(QStringLiteral("Ajouter"), this);
    btnAjouter->setObjectName(QStringLiteral("btnAjouter"));
    // Nothing can be selected before a first search, so the button starts off; the selection
    // signal and the end of each search set it again.
    btnAjouter->setEnabled(false);
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    boutons->addStretch(1);
    boutons->addWidget(btnAjouter);
    boutons->addWidget(btnAnnuler);
    colonne->addLayout(boutons);

    connect(btnRechercher, &QPushButton::clicked, this, [this] { btnRechercherClick(); });
    connect(tvDiplome, &QTreeWidget::currentItemChanged, this,
            [this] { btnAjouter->setEnabled(LigneChoisie() >= 0); });
    // A diploma must be chosen: "Ajouter" stays off until then.
    connect(btnAjouter, &QPushButton::clicked, this, [this] {
        // Checked again at the moment of the click, so that the dialog cannot be accepted without
        // a row that Resultat is able to resolve.
        if (LigneChoisie() >= 0)
            accept();
    });
    connect(btnAnnuler, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmMdpAjoutDiplome::~TFrmMdpAjoutDiplome() { delete m_trouves; }

// Must be called before a search. The school and its lists are borrowed, not owned, and with no
// school each search gives an empty result.
void TFrmMdpAjoutDiplome::InitDiplome(TEcole *ecole)
{
    m_ecole = ecole;
    m_listes = ecole ? ecole->GetListesDiplomes() : nullptr;
}

void TFrmMdpAjoutDiplome::btnRechercherClick()
{
    // The rows go before the list is replaced, because they hold positions in it: a row that
    // outlived its list could point to another diploma or beyond the end.
    tvDiplome->clear();
    *m_trouves = m_listes ? m_listes->SearchDiplomes(edDiplome->text()) : QList<TDiplomeTrouve>();
    for (int i = 0; i < m_trouves->size(); ++i) {
        // Passing the tree as parent adds the row and gives the tree its ownership. The first
        // column is left empty and only serves to carry the position.
        auto *item = new QTreeWidgetItem(tvDiplome, {QString(), m_trouves->at(i).Libelle});
        item->setData(0, Qt::UserRole, i);
    }
    // Clearing and refilling change what is selected, so the button is set from the actual state
    // here and does not depend on the selection signal alone.
    btnAjouter->setEnabled(LigneChoisie() >= 0);
}

// Gives the position in m_trouves of the selected row, or -1 when there is none. The bounds are
// checked too, so callers may index the list directly after testing for a negative value.
int TFrmMdpAjoutDiplome::LigneChoisie() const
{
    const QTreeWidgetItem *item = tvDiplome->currentItem();
    if (!item)
        return -1;
    const int i = item->data(0, Qt::UserRole).toInt();
    return i >= 0 && i < m_trouves->size() ? i : -1;
}

QString TFrmMdpAjoutDiplome::LibelleChoisi() const
{
    const int i = LigneChoisie();
    return i < 0 ? QString() : m_trouves->at(i).Libelle;
}

// Returns null when no row is selected, otherwise a new diploma that the caller must own. The
// variant and the complement come from the match itself, the rest from the fields below the tree.
TMdpDiplome *TFrmMdpAjoutDiplome::Resultat() const
{
    const int i = LigneChoisie();
    if (i < 0)
        return nullptr;
    auto *d = new TMdpDiplome;
    d->Diplome = m_trouves->at(i).Variant;
    d->DiplomeComplementaire = m_trouves->at(i).Complementaire;
    d->TITRE_PEDAGOGIQUE_ID = 0;
    d->ETABLISSEMENT_ID = 0;
    d->DATE_OBTENTION = TDateTime::FromDate(dtpDateObtention->date());
    d->DIPLOME_LANGUE = edDiplomeLangue->text().trimmed();
    d->OPTION_PHILOSOPHIQUE = edOptionPhilosophique->text().trimmed();
    d->NOTES = mmNotes->toPlainText();
    return d;
}

// ---------------------------------------------------------------------------
// TFrmAssistantInscriptionPersonnel

TFrmAssistantInscriptionPersonnel::TFrmAssistantInscriptionPersonnel(QWidget *parent)
    : QDialog(parent), Lecteur(LecteurEidCommLibrary())
{
    // The pages are built before the route is declared, since the route is made of the names of
    // those pages and reading them earlier would go through unset pointers.
    setObjectName(QStringLiteral("FrmAssistantInscriptionPersonnel"));
    setWindowTitle(QStringLiteral("Assistant d'engagement d'un membre du personnel"));
    resize(860, 620);
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);
    wmWizard = new TWizardPages(this);
    wmWizard->setObjectName(QStringLiteral("wmWizard"));
    wmWizard->btnPrecedent->setText(QStringLiteral("< Précédent"));
    racine->addWidget(wmWizard);
    ConstruitIdentite();
    ConstruitPages();
    ConstruitDocuments();
    // The order of the names is the order in which the pages follow one another.
    wmWizard->AddRoute(QStringLiteral("Route5"),
                       {wpInformationEleve->Name, wpDomicile->Name, wpFinancier->Name, wpDiplomes->Name,
                        wpFamille->Name, wpCarriere->Name, wpMedical->Name, wpFin->Name});
    wmWizard->SetRoute(QStringLiteral("Route5"));
    wpFin->FinishVisible = true;
    // Only the identity page can hold the user back; it is also the one that carries the required
    // fields.
    wpInformationEleve->OnCanHide = [this](bool forward) { return wpInformationEleveCanHide(forward); };
    // The dialog closes only when the finish succeeded. After a failed save it stays open with its
    // contents, so the user can correct them and press the button again.
    wmWizard->OnFinish = [this] {
        if (wmWizardFinish())
            accept();
    };
    wmWizard->OnCancel = [this] { reject(); };
}

TFrmAssistantInscriptionPersonnel::~TFrmAssistantInscriptionPersonnel()
{
    // Frees the diplomas and relatives of a wizard that was cancelled or could not save. After a
    // successful save both lists are already empty. The stored member is not deleted here, as it
    // has joined the school's staff list.
    qDeleteAll(m_diplomes);
    qDeleteAll(m_famille);
}

// Two numbers are assembled on this page from typed and computed parts. The matricule is made of
// sex digit, birth date, two typed digits and check; the national number of birth date, three
// typed digits and check.
void TFrmAssistantInscriptionPersonnel::ConstruitIdentite()
{
    wpInformationEleve = wmWizard->AddPage(QStringLiteral("wpInformationEleve"),
                                           QStringLiteral("Données d'identification"),
                                           QStringLiteral("Données générales:"));
    QWidget *p = wpInformationEleve;
    // Made in the order the page check walks the required fields.
    edNom = AsPersEdit(p, "edNom");
    edPrenom = AsPersEdit(p, "edPrenom");
    cmbSexe = AsPersCombo(p, "cmbSexe");
    edLocaliteNais = AsPersEdit(p, "edLocaliteNais");
    LieAColonne(edNom, QStringLiteral("PERSONNEL"), QStringLiteral("NOM"));
    LieAColonne(edPrenom, QStringLiteral("PERSONNEL"), QStringLiteral("PRENOM"));
    LieAColonne(edLocaliteNais, QStringLiteral("PERSONNEL"), QStringLiteral("LIEU_NAISSANCE"));
    cmbPaysNais = AsPersCombo(p, "cmbPaysNais");
    cmbNationalite = AsPersCombo(p, "cmbNationalite");
    cmbEtatCivil = AsPersCombo(p, "cmbEtatCivil");
    // The lengths belong to the format of the numbers: two typed digits for the matricule and
    // three for the national number. The check is recomputed at each keystroke, so it is
    // provisional until all of them are there.
    edMat3 = AsPersEdit(p, "edMat3", 2);
    edNumNational2 = AsPersEdit(p, "edNumNational2", 3);
    edMat1 = AsPersLectureSeule(p, "edMat1");
    edMat2 = AsPersLectureSeule(p, "edMat2");
    edMat4 = AsPersLectureSeule(p, "edMat4");
    edNumNational1 = AsPersLectureSeule(p, "edNumNational1");
    edNumNational3 = AsPersLectureSeule(p, "edNumNational3");
    dtpDate = new QDateEdit(p);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setCalendarPopup(true);
    dtpDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    imgPhoto = AsPersLabel(p, "imgPhoto");
    // Same size as the one MontrePhoto scales to; the two must change together or the picture will
    // be cut off or leave a margin.
    imgPhoto->setFixedSize(105, 129);
    imgPhoto->setFrameShape(QFrame::Box);
    btnCarteIdentiteEleve = new QPushButton(QStringLiteral("Insérer les informations à partir de la carte d'identité"), p);
    btnCarteIdentiteEleve->setObjectName(QStringLiteral("btnCarteIdentiteEleve"));
    lblLecture = new QLabel(QStringLiteral("Lecture en cours..."), p);
    lblLecture->setObjectName(QStringLiteral("lblLecture"));
    lblLecture->hide();

    // Paints the fields that must be filled in. The explicit list type is needed because the
    // widgets have different classes and share only their QWidget base.
    for (QWidget *w : std::initializer_list<QWidget *>{edNom, edPrenom, cmbSexe, edLocaliteNais, cmbPaysNais,
                                                       cmbNationalite, cmbEtatCivil, edMat3, edNumNational2, dtpDate})
        SetControlColour(w, RequiredColour());
    InstallKeyFilter(edMat3, AsPersFiltreChiffres);
    InstallKeyFilter(edNumNational2, AsPersFiltreChiffres);

    auto *g = new QGridLayout(p);
    g->addWidget(new QLabel(QStringLiteral("Nom :"), p), 0, 0);
    g->addWidget(edNom, 0, 1, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Prénom :"), p), 1, 0);
    g->addWidget(edPrenom, 1, 1, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Numéro National:"), p), 2, 0);
    g->addWidget(edNumNational1, 2, 1);
    g->addWidget(edNumNational2, 2, 2);
    g->addWidget(edNumNational3, 2, 3);
    g->addWidget(new QLabel(QStringLiteral("Date de Naissance:"), p), 3, 0);
    g->addWidget(dtpDate, 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Sexe:"), p), 3, 2);
    g->addWidget(cmbSexe, 3, 3);
    g->addWidget(new QLabel(QStringLiteral("Lieu de Naissance:"), p), 4, 0);
    g->addWidget(new QLabel(QStringLiteral("- Localité:"), p), 5, 0);
    g->addWidget(edLocaliteNais, 5, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("- Pays :"), p), 6, 0);
    g->addWidget(cmbPaysNais, 6, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Nationalité:"), p), 7, 0);
    g->addWidget(cmbNationalite, 7, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Etat Civil :"), p), 8, 0);
    g->addWidget(cmbEtatCivil, 8, 1, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Matricules :"), p), 9, 0);
    g->addWidget(edMat1, 9, 1);
    g->addWidget(edMat2, 9, 2);
    g->addWidget(edMat3, 9, 3);
    g->addWidget(edMat4, 9, 4);
    g->addWidget(imgPhoto, 0, 5, 5, 1);
    g->addWidget(btnCarteIdentiteEleve, 10, 0, 1, 4);
    g->addWidget(lblLecture, 10, 4);
    g->setRowStretch(11, 1);

    connect(btnCarteIdentiteEleve, &QPushButton::clicked, this, [this] { btnCarteIdentiteEleveClick(); });
    // Sex feeds the matricule only, the birth date feeds both numbers, and each typed part feeds
    // its own. The computed fields have no handler, so writing to them cannot start a loop.
    connect(cmbSexe, &QComboBox::currentIndexChanged, this, [this] { cmbSexeChange(); });
    connect(dtpDate, &QDateEdit::dateChanged, this, [this] { dtpDateChange(); });
    connect(edMat3, &QLineEdit::textChanged, this, [this] { edMat3Change(); });
    connect(edNumNational2, &QLineEdit::textChanged, this, [this] { edNumNational2Change(); });
}

// Builds the pages from the address to the end page. Each block sets the members that
// RemplitPersonnel reads later, so no page may be left out even if it is not shown.
void TFrmAssistantInscriptionPersonnel::ConstruitPages()
{
    // A page of label / field rows.
    auto formulaire = [](QWidget *page) {
        auto *g = new QGridLayout(page);
        g->setColumnStretch(1, 1);
        return g;
    };
    auto ligne = [](QGridLayout *g, QWidget *page, const QString &libelle, QWidget *champ) {
        // The row count serves as the next free row. A new grid layout already counts one row, so
        // row 0 stays empty and the first line goes to row 1.
        const int r = g->rowCount();
        auto *l = new QLabel(libelle, page);
        g->addWidget(l, r, 0);
        // A null field makes the line a heading with a label and nothing beside it.
        if (champ)
            g->addWidget(champ, r, 1);
        return l;
    };

    wpDomicile = wmWizard->AddPage(QStringLiteral("wpDomicile"), QStringLiteral("Domicile et communication"),
                                   QStringLiteral("Domicile Légal:"));
    {
        QWidget *p = wpDomicile;
        QGridLayout *g = formulaire(p);
        ligne(g, p, QStringLiteral("Domicile Légal:"), nullptr);
        // The member is assigned inside the call, so it is set by the time the line is added. The
        // bindings to columns have to stay below these lines.
        ligne(g, p, QStringLiteral("Rue:"), edRueResp1 = AsPersEdit(p, "edRueResp1"));
        ligne(g, p, QStringLiteral("Code Postal:"), edCPResp1 = AsPersEdit(p, "edCPResp1"));
        ligne(g, p, QStringLiteral("Localité:"), edLocaliteResp1 = AsPersEdit(p, "edLocaliteResp1"));
        ligne(g, p, QStringLiteral("Pays :"), cmbPaysResp1 = AsPersCombo(p, "cmbPaysResp1"));
        ligne(g, p, QStringLiteral("Communication :"), nullptr);
        ligne(g, p, QStringLiteral("N° de GSM:"), edNum1 = AsPersEdit(p, "edNum1"));
        ligne(g, p, QStringLiteral("N° de téléphone fixe :"), edNum2 = AsPersEdit(p, "edNum2"));
        ligne(g, p, QStringLiteral("Adresse email:"), edMailResp1 = AsPersEdit(p, "edMailResp1"));
        LieAColonne(edRueResp1, QStringLiteral("PERSONNEL"), QStringLiteral("ADRESSE"));
        LieAColonne(edCPResp1, QStringLiteral("PERSONNEL"), QStringLiteral("CODE_POSTAL"));
        LieAColonne(edLocaliteResp1, QStringLiteral("PERSONNEL"), QStringLiteral("LOCALITE"));
        LieAColonne(edNum1, QStringLiteral("PERSONNEL"), QStringLiteral("TELEPHONE_1"));
        LieAColonne(edNum2, QStringLiteral("PERSONNEL"), QStringLiteral("TELEPHONE_2"));
        LieAColonne(edMailResp1, QStringLiteral("PERSONNEL"), QStringLiteral("EMAIL"));
        // Gives the spare height to an empty row past the last one, which keeps the fields
        // together at the top of the page.
        g->setRowStretch(g->rowCount(), 1);
    }

    wpFinancier = wmWizard->AddPage(QStringLiteral("wpFinancier"), QStringLiteral("Données financières"),
                                    QStringLiteral("Compte bancaire:"));
    {
        QWidget *p = wpFinancier;
        QGridLayout *g = formulaire(p);
        ligne(g, p, QStringLiteral("Compte bancaire:"), nullptr);
        ligne(g, p, QStringLiteral("IBAN:"), edIban = AsPersEdit(p, "edIban"));
        ligne(g, p, QStringLiteral("BIC:"), edBic = AsPersEdit(p, "edBic"));
        ligne(g, p, QStringLiteral("Titulaire du compte :"), nullptr);
        ligne(g, p, QStringLiteral("Nom :"), edNomTitulaire = AsPersEdit(p, "edNomTitulaire"));
        ligne(g, p, QStringLiteral("Prénom :"), edPrenomTitulaire = AsPersEdit(p, "edPrenomTitulaire"));
        LieAColonne(edIban, QStringLiteral("PERSONNEL"), QStringLiteral("IBAN"));
        LieAColonne(edBic, QStringLiteral("PERSONNEL"), QStringLiteral("BIC"));
        LieAColonne(edNomTitulaire, QStringLiteral("PERSONNEL"), QStringLiteral("NOM_TITULAIRE"));
        LieAColonne(edPrenomTitulaire, QStringLiteral("PERSONNEL"), QStringLiteral("PRENOM_TITULAIRE"));
        g->setRowStretch(g->rowCount(), 1);
    }

    wpDiplomes = wmWizard->AddPage(QStringLiteral("wpDiplomes"), QStringLiteral("Diplômes"), QString());
    {
        QWidget *p = wpDiplomes;
        auto *v = new QVBoxLayout(p);
        // The rows follow the order of m_diplomes. SpeedButton3Click fills the first three
        // columns.
        hgDiplome = AsPersGrille(p, "hgDiplome",
                                 {QStringLiteral("Intitulé du diplôme"), QStringLiteral("Date d'optention"),
                                  QStringLiteral("Délivré par (ref etablissement)"),
                                  QStringLiteral("Date de délivrance"), QStringLiteral("Lieu"), QStringLiteral("Pays")});
        v->addWidget(hgDiplome, 1);
        SpeedButton3 = new QToolButton(p);
        SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
        SpeedButton3->setText(QStringLiteral("+"));
        v->addWidget(SpeedButton3, 0, Qt::AlignLeft);
        connect(SpeedButton3, &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    }

    wpFamille = wmWizard->AddPage(QStringLiteral("wpFamille"), QStringLiteral("Situation familiale"),
                                  QStringLiteral("Composition de ménage :"));
    {
        QWidget *p = wpFamille;
        auto *v = new QVBoxLayout(p);
        v->addWidget(new QLabel(QStringLiteral("Composition de ménage :"), p));
        // The rows run parallel to m_famille: same count, same order. btnNegatifClick depends on
        // it when it removes the last of each.
        hgFamille = AsPersGrille(p, "hgFamille",
                                 {QStringLiteral("Nom"), QStringLiteral("Prénom"), QStringLiteral("Né le"),
                                  QStringLiteral("A charge"), QStringLiteral("Alloc. Fam.")});
        v->addWidget(hgFamille, 1);
        auto *h = new QHBoxLayout;
        btnPositif = new QToolButton(p);
        btnPositif->setObjectName(QStringLiteral("btnPositif"));
        btnPositif->setText(QStringLiteral("+"));
        btnNegatif = new QToolButton(p);
        btnNegatif->setObjectName(QStringLiteral("btnNegatif"));
        btnNegatif->setText(QStringLiteral("−"));
        h->addWidget(btnPositif);
        h->addWidget(btnNegatif);
        h->addStretch(1);
        v->addLayout(h);
        connect(btnPositif, &QToolButton::clicked, this, [this] { btnPositifClick(); });
        connect(btnNegatif, &QToolButton::clicked, this, [this] { btnNegatifClick(); });
    }

    wpCarriere = wmWizard->AddPage(QStringLiteral("wpCarriere"), QStringLiteral("Situation de carrière"), QString());
    {
        QWidget *p = wpCarriere;
        QGridLayout *g = formulaire(p);
        ligne(g, p, QStringLiteral("Date de 1re entrée en fonction:"), edEntreeFwb = AsPersEdit(p, "edEntreeFwb"));
        ligne(g, p, QStringLiteral("Date de prestation de serment:"), edDateSerment = AsPersEdit(p, "edDateSerment"));
        ligne(g, p, QStringLiteral("Nombre de candidatures:"),
              edNombreCandidatures = AsPersEdit(p, "edNombreCandidatures", 4));
        InstallKeyFilter(edNombreCandidatures, AsPersFiltreChiffres);
        auto *statut = new QWidget(p);
        auto *h = new QHBoxLayout(statut);
        h->setContentsMargins(0, 0, 0, 0);
        // Both buttons share one parent, which makes them exclude each other. Neither is checked
        // at first, and that state is stored as status 0.
        rbTemporaire = AsPersRadio(statut, "rbTemporaire", QStringLiteral("Temporaire"));
        rbDefinitf = AsPersRadio(statut, "rbDefinitf", QStringLiteral("Définitif"));
        h->addWidget(rbTemporaire);
        h->addWidget(rbDefinitf);
        h->addStretch(1);
        ligne(g, p, QStringLiteral("Statut du membre du personnel:"), statut);
        lblDateNomination =
            ligne(g, p, QStringLiteral("Date de nomination:"), edDateNomination = AsPersEdit(p, "edDateNomination"));
        lblArreteRoyal =
            ligne(g, p, QStringLiteral("par Arrêté royal du"), edArreteRoyal = AsPersEdit(p, "edArreteRoyal"));
        g->setRowStretch(g->rowCount(), 1);
        // Neither status at start: both dates closed.
        edDateNomination->setReadOnly(true);
        edArreteRoyal->setReadOnly(true);
        lblDateNomination->setEnabled(false);
        lblArreteRoyal->setEnabled(false);
        // One handler serves both buttons, because it looks at which one is checked and not at
        // which one was clicked. The clicked signal comes from the user, not from setChecked in
        // code.
        connect(rbTemporaire, &QRadioButton::clicked, this, [this] { rbTemporaireClick(); });
        connect(rbDefinitf, &QRadioButton::clicked, this, [this] { rbTemporaireClick(); });
    }

    wpMedical = wmWizard->AddPage(QStringLiteral("wpMedical"), QStringLiteral("Informations médicales"),
                                  QStringLiteral("Général:"));
    {
        QWidget *p = wpMedical;
        QGridLayout *g = formulaire(p);
        ligne(g, p, QStringLiteral("Général:"), nullptr);
        ligne(g, p, QStringLiteral("Nom :"), cmbCentreSante = AsPersCombo(p, "cmbCentreSante"));
        ligne(g, p, QStringLiteral("Adresse :"), lblCentreAdresse = AsPersLabel(p, "lblCentreAdresse"));
        ligne(g, p, QStringLiteral("Localite :"), lblCentreLocalite = AsPersLabel(p, "lblCentreLocalite"));
        ligne(g, p, QStringLiteral("Mail :"), lblCentreMail = AsPersLabel(p, "lblCentreMail"));
        ligne(g, p, QStringLiteral("Téléphone :"), lblCentreTelephone = AsPersLabel(p, "lblCentreTelephone"));
        auto *handicap = new QWidget(p);
        auto *h = new QHBoxLayout(handicap);
        h->setContentsMargins(0, 0, 0, 0);
        rbHandicapeNon = AsPersRadio(handicap, "rbHandicapeNon", QStringLiteral("Non"));
        rbHandicapeOui = AsPersRadio(handicap, "rbHandicapeOui", QStringLiteral("Oui"));
        rbHandicapeNon->setChecked(true);
        h->addWidget(rbHandicapeNon);
        h->addWidget(rbHandicapeOui);
        h->addStretch(1);
        ligne(g, p, QStringLiteral("Handicape :"), handicap);
        // Nine digits at most keep the value within an int: 999999999 is below 2147483647, so the
        // toInt in RemplitPersonnel cannot overflow.
        ligne(g, p, QStringLiteral("Numéro médical"), edNumeroMedical = AsPersEdit(p, "edNumeroMedical", 9));
        InstallKeyFilter(edNumeroMedical, AsPersFiltreChiffres);
        ligne(g, p, QStringLiteral("Personne à contacter en cas de problème :"), nullptr);
        ligne(g, p, QStringLiteral("Nom de la personne:"), edContactNom = AsPersEdit(p, "edContactNom"));
        ligne(g, p, QStringLiteral("Prénom de la personne:"), edContactPrenom = AsPersEdit(p, "edContactPrenom"));
        ligne(g, p, QStringLiteral("Numéro de téléphone:"), edContactTelephone = AsPersEdit(p, "edContactTelephone"));
        LieAColonne(edContactNom, QStringLiteral("PERSONNEL"), QStringLiteral("PCONTACT_NOM"));
        LieAColonne(edContactPrenom, QStringLiteral("PERSONNEL"), QStringLiteral("PCONTACT_PRENOM"));
        LieAColonne(edContactTelephone, QStringLiteral("PERSONNEL"), QStringLiteral("PCONTACT_TELEPHONE"));
        cmbContactTypeParente = AsPersCombo(p, "cmbContactTypeParente");
        for (const char *type : TypesCategorieParente)
            cmbContactTypeParente->addItem(QString::fromUtf8(type));
        // Filling the combo selected its first entry; this puts it back to no choice, so that a
        // relation is not shown before the user picks one.
        cmbContactTypeParente->setCurrentIndex(-1);
        ligne(g, p, QStringLiteral("Type de parenté"), cmbContactTypeParente);
        g->setRowStretch(g->rowCount(), 1);
        connect(cmbCentreSante, &QComboBox::currentIndexChanged, this, [this] { cmbCentreSanteChange(); });
    }

    wpFin = wmWizard->AddPage(QStringLiteral("wpFin"), QStringLiteral("Fin de l'assistant"), QString());
    {
        auto *v = new QVBoxLayout(wpFin);
        auto *texte = new QLabel(QStringLiteral("Appuyer sur \"Terminer\" pour valider l'inscription ou sur "
                                                "\"Annuler\" pour abandonner l'opération."),
                                 wpFin);
        texte->setObjectName(QStringLiteral("lblFin"));
        texte->setWordWrap(true);
        v->addWidget(texte);
        v->addStretch(1);
    }
}

void TFrmAssistantInscriptionPersonnel::ConstruitDocuments()
{
    wpDocuments = wmWizard->AddPage(QStringLiteral("wpDocuments"), kAsPersTitreDocuments, QString());
    auto *v = new QVBoxLayout(wpDocuments);
    // The boxes are appended in table order, so cbDocuments[i] answers for kAsPersDocuments[i].
    // The printing code uses one index for both.
    for (const AsPersDocument &doc : kAsPersDocuments) {
        auto *c = new QCheckBox(QString::fromUtf8(doc.libelle), wpDocuments);
        c->setObjectName(QLatin1String(doc.objet));
        v->addWidget(c);
        cbDocuments << c;
    }
    v->addStretch(1);
}

// Keeps a borrowed pointer to the school and creates the three reference lists, which the wizard
// owns until it has finished. FormShow fills the combos from them, so this has to come first.
void TFrmAssistantInscriptionPersonnel::Initialise(TEcole *ecole)
{
    m_ecole = ecole;
    m_centres = std::make_unique<TCentresSantes>();
    m_localites = std::make_unique<TListesLocalites>();
    m_etatsCivils = std::make_unique<TCodesEtatsCivils>();
}

int TFrmAssistantInscriptionPersonnel::ShowModal()
{
    FormShow();
    // The leading colons are required: inside the class the plain name means this very method,
    // which takes no argument and hides the global function.
    return ::ShowModal(*this);
}

// Prepares the wizard for display: first page, filled combos with nothing selected, then the
// computed fields. It runs before the modal loop, so the user does not see a half-filled page.
void TFrmAssistantInscriptionPersonnel::FormShow()
{
    wmWizard->ShowPage(wpInformationEleve->Name, true);
    {
        // Refilling would otherwise call cmbSexeChange for each change of index. The blocker ends
        // with its block, so later choices by the user are signalled as usual.
        const QSignalBlocker bloque(cmbSexe);
        cmbSexe->clear();
        cmbSexe->addItems({QStringLiteral("F"), QStringLiteral("M")});
        cmbSexe->setCurrentIndex(-1);
    }
    FillCountryCombo(cmbPaysNais);
    FillCountryCombo(cmbNationalite);
    cmbEtatCivil->clear();
    if (m_etatsCivils)
        for (int i = 0; i < m_etatsCivils->Count(); ++i)
            cmbEtatCivil->addItem(m_etatsCivils->GetCode(i)->LIBELLE, i);
    // The entries carry their position in the list of civil states as item data, and
    // RemplitPersonnel uses it to find the code. No state is preselected.
    cmbEtatCivil->setCurrentIndex(-1);
    {
        const QSignalBlocker bloque(cmbCentreSante);
        cmbCentreSante->clear();
        if (m_centres)
            for (int i = 0; i < m_centres->Count(); ++i)
                cmbCentreSante->addItem(m_centres->GetCentre(i)->NOM, i);
        cmbCentreSante->setCurrentIndex(-1);
    }
    // The signals were blocked during the filling, so this call is what empties the address labels
    // to match the missing choice.
    cmbCentreSanteChange();
    // The date edit has a default date before anyone touches it, and no change is signalled for
    // that. Without this call the date parts and checks of both numbers would start out empty.
    dtpDateChange();
    edNom->setFocus();
}

// Computes the two-digit check as 97 minus the remainder of the division by 97. For 100 the
// remainder is 3 and the check 94; for 95 the remainder is 95 and the check 02, padded with a
// zero. Text that is empty, not a number or equal to zero is returned unchanged.
QString TFrmAssistantInscriptionPersonnel::CleModulo97(const QString &chiffres)
{
    bool ok = false;
    const qulonglong nombre = chiffres.toULongLong(&ok);
    if (chiffres.isEmpty() || !ok || nombre == 0)
        return chiffres;
    qulonglong reste = nombre % 97;
    if (reste == 0)
        reste = 97;
    return QStringLiteral("%1").arg(97 - reste, 2, 10, QLatin1Char('0'));
}

// The birthday itself counts. On 1 September 2025 with 17 years, someone born on 1 September 2008
// passes and someone born a day later does not. A birth on 29 February moves to 28 February when
// the target year is not a leap year.
bool TFrmAssistantInscriptionPersonnel::HasMinimumAge(int annees, TDateTime jour, TDateTime naissance)
{
    return naissance.ToDate().addYears(annees) <= jour.ToDate();
}

void TFrmAssistantInscriptionPersonnel::cmbSexeChange()
{
    const QString sexe = cmbSexe->currentText();
    // The matricule starts with 2 for a woman and 1 for a man; with no choice the digit is empty.
    // The digit takes part in the check, so the check is recomputed right after.
    edMat1->setText(sexe == QLatin1String("F") ? QStringLiteral("2")
                    : sexe == QLatin1String("M") ? QStringLiteral("1")
                                                 : QString());
    edMat3Change();
}

void TFrmAssistantInscriptionPersonnel::dtpDateChange()
{
    // The parts are cut from the text by position: 03/02/2001 gives 01, 02 and 03, hence 010203
    // for the matricule and 01.02.03 for the national number. The format string and the positions
    // go together.
    const QString texte = dtpDate->date().toString(QStringLiteral("dd/MM/yyyy"));
    const QString yy = texte.mid(8, 2);
    const QString mm = texte.mid(3, 2);
    const QString dd = texte.left(2);
    edMat2->setText(yy + mm + dd);
    edNumNational1->setText(yy + QLatin1Char('.') + mm + QLatin1Char('.') + dd);
    // Must be set before the national number is recomputed below, since two digits of the year do
    // not tell the century and the check depends on it.
    m_naissanceDepuis2000 = dtpDate->date().year() >= 2000;
    edMat3Change();
    edNumNational2Change();
}

void TFrmAssistantInscriptionPersonnel::edMat3Change()
{
    // The check covers the sex digit, the date and the typed digits joined as text, so leading
    // zeros keep their place, for example in the date 010203.
    edMat4->setText(CleModulo97(edMat1->text() + edMat2->text() + edMat3->text()));
}

void TFrmAssistantInscriptionPersonnel::edNumNational2Change()
{
    // Born from 2000: the register computes the check with a leading 2.
    QString nombre = edNumNational1->text().remove(QLatin1Char('.')) + edNumNational2->text();
    // The dots are only for display and are taken out before the calculation. For 1 January 2000
    // and typed digits 001, the text 000101001 becomes 2000101001, whose remainder is 92 and check
    // 05. Without the leading 2 the check would be 73.
    if (m_naissanceDepuis2000)
        nombre.prepend(QLatin1Char('2'));
    edNumNational3->setText(CleModulo97(nombre));
}

bool TFrmAssistantInscriptionPersonnel::wpInformationEleveCanHide(bool forward)
{
    // Going back is allowed with incomplete data; the checks apply only on the way forward.
    if (!forward)
        return true;
    // The age is tested before the required fields, and one failure stops there, so the user gets
    // a single message at a time with the focus on the date.
    if (!HasMinimumAge(17, Clock::Today(), TDateTime::FromDate(dtpDate->date()))) {
        ShowWarning(QStringLiteral("L'age de la personne est en dessous de 17ans."));
        dtpDate->setFocus();
        return false;
    }
    return CheckRequiredControls(wpInformationEleve);
}

void TFrmAssistantInscriptionPersonnel::MontrePhoto(const QImage &photo)
{
    // m_photo keeps the scaled picture, and that is the one Enregistre stores. The proportions are
    // not kept, so the picture fills the frame. An image that could not be loaded is null and
    // clears both the member and the label.
    m_photo = photo.isNull() ? QImage()
                             : photo.scaled(105, 129, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    if (m_photo.isNull())
        imgPhoto->clear();
    else
        imgPhoto->setPixmap(QPixmap::fromImage(m_photo));
}

// Fills the identity and address pages from an identity card. The typed digits of the matricule
// and of the national number are not taken from it and remain for the user to enter.
void TFrmAssistantInscriptionPersonnel::btnCarteIdentiteEleveClick()
{
    const QString fichierPhoto = m_dossierPhoto.isValid()
                                     ? m_dossierPhoto.filePath(QStringLiteral("eid-photo.jpg"))
                                     : QString();
    // Neither rename nor copy overwrites an existing file in Qt, so a leftover from an earlier
    // reading has to go first or the new photo could not be moved in.
    if (!fichierPhoto.isEmpty())
        QFile::remove(fichierPhoto);
    lblLecture->show();
    QStringList carte;
    // The reader is checked first, and the card is read only if that check succeeds. On failure
    // the method leaves before touching a field, so what the user had entered stays.
    const bool lue = VerifieLecteurEid(Lecteur) && Lecteur->ReadCard(carte, true);
    if (!lue) {
        lblLecture->hide();
        return;
    }
    // The reader's file goes into the wizard's own folder at once, and is
    // gone once shown: the card's photo is private data.
    const QString source = ChampCarte(carte, kCartePhoto);
    if (!source.isEmpty()) {
        // Starts from the reader's file and switches to the wizard's folder only once the move has
        // worked. If it has not, the picture is read and removed where it is.
        QString lu = source;
        if (!fichierPhoto.isEmpty() && (QFile::rename(source, fichierPhoto) ||
                                        (QFile::copy(source, fichierPhoto) && QFile::remove(source))))
            lu = fichierPhoto;
        // The image is fully loaded into memory by its constructor, which is why the file can be
        // removed on the next line.
        MontrePhoto(QImage(lu));
        QFile::remove(lu);
    }
    edNom->setText(ChampCarte(carte, kCarteNom));
    edPrenom->setText(ChampCarte(carte, kCartePrenoms));
    edLocaliteNais->setText(ChampCarte(carte, kCarteLieuNaissance));
    // Anything other than M from the card selects F. The change of index also updates the first
    // digit of the matricule.
    cmbSexe->setCurrentIndex(cmbSexe->findText(ChampCarte(carte, kCarteSexe) == QLatin1String("M")
                                                   ? QStringLiteral("M")
                                                   : QStringLiteral("F")));
    // Only a Belgian nationality is carried over; for another one the combo keeps its present
    // choice and the user sets it.
    if (ChampCarte(carte, kCarteNationalite) == QLatin1String("Belge"))
        cmbNationalite->setCurrentIndex(cmbNationalite->findText(kAsPersBelgique));
    const QString lieu = edLocaliteNais->text().trimmed();
    // A birthplace known among the school's communes implies Belgium as country of birth. An
    // unknown place says nothing, so the country is then left as it was.
    if (m_ecole && !lieu.isEmpty() && m_ecole->GetListeCommunes()->IsCommune(lieu))
        cmbPaysNais->setCurrentIndex(cmbPaysNais->findText(kAsPersBelgique));
    TDateTime naissance;
    QString raison;
    // Setting the date runs dtpDateChange and so refreshes both numbers. When the text cannot be
    // read, the old date stays, the reason is shown and the rest of the card is still used.
    if (TryParseEidBirthDate(ChampCarte(carte, kCarteNaissance), naissance, raison))
        dtpDate->setDate(naissance.ToDate());
    else
        ShowWarning(raison);
    edRueResp1->setText(ChampCarte(carte, kCarteRue));
    edCPResp1->setText(ChampCarte(carte, kCarteCodePostal));
    edLocaliteResp1->setText(ChampCarte(carte, kCarteCommune));
    lblLecture->hide();
}

void TFrmAssistantInscriptionPersonnel::SpeedButton3Click()
{
    TFrmMdpAjoutDiplome dialogue(this);
    dialogue.InitDiplome(m_ecole);
    dialogue.FormShow();
    if (::ShowModal(dialogue) != QDialog::Accepted)
        return;
    // The dialog is already closed but still exists, so its widgets can be read. The new object
    // passes to m_diplomes, which owns it from then on.
    TMdpDiplome *diplome = dialogue.Resultat();
    if (!diplome)
        return;
    m_diplomes << diplome;
    AsPersAjouteLigne(hgDiplome, {dialogue.LibelleChoisi(), FormatDateShort(diplome->DATE_OBTENTION),
                                  QStringLiteral("Indisponible actuellement")});
}

void TFrmAssistantInscriptionPersonnel::btnPositifClick()
{
    // The dialog receives the localities as a plain pointer; the wizard keeps ownership and
    // outlives the dialog.
    TFrmMdpAjoutFamille dialogue(m_localites.get(), this);
    dialogue.FormShow();
    if (::ShowModal(dialogue) != QDialog::Accepted)
        return;
    TInfoFamille *parent = dialogue.Resultat();
    m_famille << parent;
    // Indexed by the allowance value set in the dialog: 0, 1 or 2. The cap at 2 keeps a larger
    // value from reading past the end of the table.
    static const char *const allocations[] = {"Non", "Oui", "Conjoint"};
    AsPersAjouteLigne(hgFamille, {parent->NOM, parent->PRENOM, FormatDateShort(parent->DATE_NAISSANCE),
                                  parent->FLG_A_CHARGE ? QStringLiteral("Oui") : QStringLiteral("Non"),
                                  QString::fromLatin1(allocations[std::min<int>(parent->TYPE_ALLOCATION_FAMILIALE, 2)])});
}

void TFrmAssistantInscriptionPersonnel::btnNegatifClick()
{
    // Nothing is stored yet: the last relative goes with its row.
    if (hgFamille->rowCount() == 0 || m_famille.isEmpty())
        return;
    // Row and object are removed together, both from the end, so the remaining rows still match
    // the remaining objects.
    hgFamille->removeRow(hgFamille->rowCount() - 1);
    delete m_famille.takeLast();
}

void TFrmAssistantInscriptionPersonnel::rbTemporaireClick()
{
    // Only a permanent member has an appointment date and a royal decree. Both fields are emptied
    // at each click, so that dates typed for one status are not stored with the other.
    const bool definitif = rbDefinitf->isChecked();
    edDateNomination->clear();
    edArreteRoyal->clear();
    edDateNomination->setReadOnly(!definitif);
    edArreteRoyal->setReadOnly(!definitif);
    lblDateNomination->setEnabled(definitif);
    lblArreteRoyal->setEnabled(definitif);
}

void TFrmAssistantInscriptionPersonnel::cmbCentreSanteChange()
{
    const int i = cmbCentreSante->currentIndex();
    // The item data is the position in the list of centres. With no choice, or no list, the
    // pointer is null and the labels are emptied, so that the details of a previous centre do not
    // remain.
    const TCentreSante *centre =
        m_centres && i >= 0 ? m_centres->GetCentre(cmbCentreSante->itemData(i).toInt()) : nullptr;
    if (!centre) {
        lblCentreAdresse->clear();
        lblCentreLocalite->clear();
        lblCentreMail->clear();
        lblCentreTelephone->clear();
        return;
    }
    lblCentreAdresse->setText(centre->ADRESSE);
    // A centre may refer to a locality that is not in the list; its label is then left empty and
    // the other details are still shown.
    const TListeLocalite *localite = m_localites ? m_localites->FindLocalite(centre->LOCALITE_ID) : nullptr;
    lblCentreLocalite->setText(localite ? localite->LIBELLE_LOCALITE + QLatin1Char(' ') + localite->CODE_POSTAL
                                        : QString());
    lblCentreMail->setText(centre->EMAIL);
    lblCentreTelephone->setText(centre->TELEPHONE);
}

// Copies the widgets into the given member and changes nothing in the wizard, so it can run again
// for a second attempt after a failed save.
void TFrmAssistantInscriptionPersonnel::RemplitPersonnel(TPersonnel &p) const
{
    p.Nom = edNom->text().trimmed();
    p.Prenom = edPrenom->text().trimmed();
    p.DateNaissance = TDateTime::FromDate(dtpDate->date());
    p.LieuNaissance = edLocaliteNais->text().trimmed();
    p.Sexe = cmbSexe->currentText();
    // Positions in the country list as FillCountryCombo lays it out (0: none).
    p.PaysNaissanceId = std::max(0, cmbPaysNais->currentIndex());
    p.NationaliteId = std::max(0, cmbNationalite->currentIndex());
    const int etat = cmbEtatCivil->currentIndex();
    p.EtatCivilId = m_etatsCivils && etat >= 0 ? m_etatsCivils->GetCode(cmbEtatCivil->itemData(etat).toInt())->Id : 0;
    // The four parts make 1 + 6 + 2 + 2 = 11 digits when complete.
    p.Matricule = edMat1->text() + edMat2->text() + edMat3->text() + edMat4->text();
    // Stored without the dots of the display: 6 + 3 + 2 = 11 digits when complete.
    p.Niss = edNumNational1->text().remove(QLatin1Char('.')) + edNumNational2->text() + edNumNational3->text();
    p.Adresse = edRueResp1->text().trimmed();
    p.CodePostal = edCPResp1->text().trimmed();
    p.Localite = edLocaliteResp1->text().trimmed();
    p.Telephone1 = edNum1->text().trimmed();
    p.Telephone2 = edNum2->text().trimmed();
    p.Email = edMailResp1->text().trimmed();
    p.Iban = edIban->text().trimmed();
    p.Bic = edBic->text().trimmed();
    p.NomTitulaire = edNomTitulaire->text().trimmed();
    p.PrenomTitulaire = edPrenomTitulaire->text().trimmed();
    // The career dates are free text. An empty or unreadable one is stored as 0 and does not stop
    // the save.
    p.DatePremiereEntreeEtablissement = AsPersDate(edEntreeFwb);
    p.DateSerment = AsPersDate(edDateSerment);
    p.NombreCandidatures = edNombreCandidatures->text().toInt();
    // 2 for permanent, 1 for temporary, 0 when neither button was checked.
    p.Statut = rbDefinitf->isChecked() ? 2 : rbTemporaire->isChecked() ? 1 : 0;
    p.DateNomination = AsPersDate(edDateNomination);
    p.DateArreteRoyal = AsPersDate(edArreteRoyal);
    const int centre = cmbCentreSante->currentIndex();
    // Without a chosen centre the id is left at the default of a new member.
    if (m_centres && centre >= 0)
        p.CentreSanteId = m_centres->GetCentre(cmbCentreSante->itemData(centre).toInt())->Id;
    p.Handicape = rbHandicapeOui->isChecked();
    p.NumeroMedical = edNumeroMedical->text().toInt();
    p.ContactNom = edContactNom->text().trimmed();
    p.ContactPrenom = edContactPrenom->text().trimmed();
    p.ContactTelephone = edContactTelephone->text().trimmed();
    p.ContactTypeParente = std::max(0, cmbContactTypeParente->currentIndex());
    p.TypePersonnel = kTypePersonnelInscrit;
}

// Stores the member, then the photo, diplomas and relatives, as a whole or not at all. Returns
// false when there is no school or when a step fails; in that case the wizard still holds its own
// rows.
bool TFrmAssistantInscriptionPersonnel::Enregistre()
{
    if (!m_ecole)
        return false;
    TPersonnels *liste = m_ecole->GetPersonnels();
    auto *personnel = new TPersonnel;
    RemplitPersonnel(*personnel);
    try {
        // Declared inside the try block so that it is destroyed before the handler below runs. The
        // member and the lists reached through it are thus deleted only after the transaction has
        // let go of them.
        TSaveTransaction tx;
        // Each list is tracked before anything is added to it, so the transaction knows its state
        // from before the change.
        tx.Track(*liste);
        liste->Add(personnel);
        // The member is saved first because the diplomas below need its Id. A save that returns
        // false is turned into an exception, so that all failures take the same way out.
        if (!liste->Save())
            throw Exception(QStringLiteral("Le membre du personnel n'a pas pu être enregistré."));
        if (!m_photo.isNull())
            personnel->SetPhoto(m_photo);
        // Copies: the wizard keeps its own rows until everything is stored,
        // so that a refused save can be tried again.
        TMdpDiplomes *diplomes = personnel->GetDiplomes();
        tx.Track(*diplomes);
        for (const TMdpDiplome *d : m_diplomes) {
            auto *copie = new TMdpDiplome(*d);
            copie->PERSONNEL_ID = personnel->Id;
            diplomes->Add(copie);
        }
        if (!diplomes->Save())
            throw Exception(QStringLiteral("Les diplômes du membre du personnel n'ont pas pu être enregistrés."));
        TInfosFamilles *famille = personnel->GetInfosFamilles();
        tx.Track(*famille);
        for (const TInfoFamille *f : m_famille)
            famille->Add(new TInfoFamille(*f));
        if (!famille->Save())
            throw Exception(QStringLiteral("La composition de ménage n'a pas pu être enregistrée."));
        // Reached only when the three saves have succeeded; an exception before this point leaves
        // the transaction without its commit.
        tx.Commit();
    } catch (const std::exception &e) {
        // The member leaves the list before it is deleted, otherwise the list would keep a pointer
        // to freed memory.
        liste->Remove(personnel);
        delete personnel;
        // The program's own exceptions carry their message as a QString; for other standard
        // exceptions the text of what() is read as UTF-8.
        const auto *ex = dynamic_cast<const Exception *>(&e);
        ShowError(ex ? ex->Message() : QString::fromUtf8(e.what()));
        return false;
    }
    // From here on the pointer also marks the save as done, which wmWizardFinish checks.
    m_personnel = personnel;
    // The kiosks read the staff again, so the new member's badge is known.
    try {
        // Runs after the commit and has its own handler: if the kiosks cannot be notified, the
        // message is shown, but the member remains saved and the method still returns true.
        TRepasMachines().MarqueNouveauPersonnel();
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    // The stored objects are copies, so the originals can go. Clearing the lists afterwards keeps
    // the destructor from deleting the same objects twice.
    qDeleteAll(m_diplomes);
    m_diplomes.clear();
    qDeleteAll(m_famille);
    m_famille.clear();
    return true;
}

bool TFrmAssistantInscriptionPersonnel::wmWizardFinish()
{
    // If the member is already stored, a further call reports success at once, without a second
    // member or a second print.
    if (m_personnel)
        return true;
    if (!Enregistre())
        return false;
    ImprimeDocumentsEngagement();
    // The reference lists are no longer needed once the member is stored. The code that reads them
    // tests for null first, so a late signal from a combo does no harm.
    m_centres.reset();
    m_localites.reset();
    m_etatsCivils.reset();
    return true;
}

void TFrmAssistantInscriptionPersonnel::ImprimeDocumentsEngagement()
{
    // The reports refer to this tree, so it must outlive them. Locals are destroyed in reverse
    // order: first the composite, then the reports, then the tree. Keep the three declarations in
    // this order.
    QTreeWidget donnees;
    // One item makes one letter. Its texts have the form NAME=value, and the names are those
    // between brackets in the template.
    AddReportItem(&donnees, nullptr, edNom->text().trimmed() + QLatin1Char(' ') + edPrenom->text().trimmed(),
                  {QStringLiteral("NOM=") + edNom->text().trimmed(),
                   QStringLiteral("PRENOM=") + edPrenom->text().trimmed(),
                   QStringLiteral("DATENAISSANCE=") + dtpDate->date().toString(QStringLiteral("dd/MM/yyyy"))});
    std::vector<std::unique_ptr<TRapportListe>> rapports;
    TCompositeReport composite(kAsPersTitreDocuments);
    for (int i : kAsPersOrdreImpression) {
        // The same position selects the box and the table row, while the loop decides the order of
        // printing.
        if (!cbDocuments[i]->isChecked())
            continue;
        const AsPersDocument &doc = kAsPersDocuments[i];
        auto rapport = std::make_unique<TRapportListe>(
            kAsPersTitreDocuments,
            AsPersModeleEngagement(QLatin1String(doc.modele), QString::fromUtf8(doc.libelle)), &donnees);
        // Variables are set on each report separately, because each one is an object of its own
        // with its own template.
        rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
        rapport->SetVariable(QStringLiteral("AdresseEcole"), GlobalParams.ADRS_ECOLE);
        rapport->SetVariable(QStringLiteral("CPEcole"), GlobalParams.CP_ECOLE);
        rapport->SetVariable(QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE);
        rapport->SetVariable(QStringLiteral("TelephoneEcole"), GlobalParams.TEL_ECOLE);
        rapport->SetVariable(QStringLiteral("DateJourLong"), FormatDateLong(Clock::Today()));
        rapport->SetPicture(GlobalParams.Logo);
        // The composite receives the address of a report that lives inside the heap object. Moving
        // the unique_ptr into the vector does not move that object, so the address stays valid.
        composite.Add(&rapport->Report());
        rapports.push_back(std::move(rapport));
    }
    // With nothing ticked there is no report, and no window is opened.
    if (!composite.Reports().isEmpty())
        composite.ShowReport();
}

void RegisterAssistantPersonnelCommand()
{
    TModuleCommand commande;
    // The command is attached to its module by position in ModulesDroits; indexOf would give -1 if
    // the name were not in that list.
    commande.Module = int(ModulesDroits.indexOf(QStringLiteral("Personnel")));
    commande.ObjectName = QStringLiteral("btnNouveauPersonnel");
    commande.Caption = QStringLiteral("Nouveau personnel");
    commande.Action = [](TFrmMain &main) {
        {
            // The inner block destroys the wizard, with its lists and remaining rows, before the
            // staff tree is rebuilt. The result is not looked at, so the tree is also rebuilt
            // after a cancel.
            TFrmAssistantInscriptionPersonnel assistant(&main);
            assistant.Initialise(main.Ecole());
            assistant.ShowModal();
        }
        main.BuildStaffTree(0, 0, GlobalVar.AfficherPersonnelArchive);
    };
    RegisterModuleCommand(std::move(commande));
}
