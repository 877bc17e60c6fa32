/*
 * Runs the class management window: one tab edits the official class codes, one names the
 * sub-classes and assigns their staff, meal service and Wednesday afternoon, and one handles
 * groups. Codes are edited in place on the data module's shared CLASSE query, so each change of
 * its state must be followed by a refresh of the fields and of their read-only look. Sub-class
 * details go instead into a school year owned by the window: leaving a field applies them to the
 * selected class, and the database is written when the user saves. Toolbar commands arrive as
 * window messages and act on the current tab. Initialise must run before FormShow, and FormClose
 * takes the window's filter off the shared query.
 */
#include "organisation/ui/Frm_CodeClasse.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/UserCodes.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "meals/Class_RepasServices.h"
#include "model/school/Class_SousClasse.h"
#include "model/school/Classe_Implantation.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "organisation/ui/Frm_CodeClasseGroupes.h"
#include "platform/DbError.h"
#include "platform/TQuery.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kCcCode = QStringLiteral("CLASSE_CODE");
constexpr int kCcTagLibre = 9999; // left alone by SetControlsReadOnly

// The position in this list is the number stored in TYPE_ENSEIGNEMENT, so 3 shows as "technique de
// qualification". Entry 0 is blank and stands for no type. Reordering or inserting entries would
// relabel the rows already stored; a new type goes at the end.
const char16_t *const kCcTypesEnseignement[] = {
    u"",        u"général", u"professionnel", u"technique de qualification", u"technique de transition",
    u"en alternance", u"commun", u"complémentaire", u"différencié", u"différencié complémentaire",
    u"maternel", u"primaire",
};

// The position is the NIVEAU value: 4 shows as "4e année", and the blank entry 0 means no level.
// The order must stay as it is for the same reason as the teaching types.
const char16_t *const kCcAnnees[] = {
    u"", u"1re année", u"2e année", u"3e année", u"4e année", u"5e année", u"6e année", u"7e année",
};

// The position is the value of the display parameter CLASSDISPL, both in GlobalParams and in the
// PARAM row, so 1 selects "Niveau - Sous Classe".
const char16_t *const kCcModeles[] = {
    u"Code Classe - Sous Classe - Grille", u"Niveau - Sous Classe", u"Niveau - Enseignement - Sous Classe",
    u"Code Classe - Sous Classe",          u"Code Classe",
};

// Archived class codes are kept out of the window while it is open.
bool CcNonArchive(TQuery &q)
{
    // A null OBSOLETE counts as not archived, as does "0"; a row with another value is filtered
    // out.
    const TField &obsolete = q.FieldByName(QStringLiteral("OBSOLETE"));
    return obsolete.IsNull() || obsolete.AsString() == QLatin1String("0");
}

// Counts the rows of a table that name this class code. The table must have a CLASSE_CODE column.
// Its name goes into the SQL text because a table cannot be a bound parameter; the code itself is
// bound.
int CcCompte(const char *table, const QString &classeCode)
{
    TQuery q(DataModule1->DBItm);
    q.SQL().Add(QStringLiteral("select count(*) from %1 where CLASSE_CODE = :sClasseCode").arg(QLatin1String(table)));
    q.ParamByName(QStringLiteral("sClasseCode")).SetAsString(classeCode);
    q.Open();
    return q.Fields(0).AsInteger();
}

// What keeps a class code from being deleted: its sub-classes, grids and the
// study rows of any year, named for the user; empty when nothing uses it.
QStringList CcUtilisations(const QString &classeCode)
{
    // The fragments are worded to be joined with commas inside the refusal message, for example
    // "des sous-classes, des grilles". Supprimer takes an empty list as leave to go on, so a
    // further table that refers to class codes needs its own test here.
    QStringList usages;
    if (CcCompte("SOUSCLASSE", classeCode) > 0)
        usages << QStringLiteral("des sous-classes");
    if (CcCompte("GRILLE", classeCode) > 0)
        usages << QStringLiteral("des grilles");
    if (CcCompte("ETUDES", classeCode) > 0)
        usages << QStringLiteral("des inscriptions d'élèves");
    return usages;
}

// The object name is set from the member's name. A maxLength of 0 keeps Qt's own default limit
// rather than forbidding input.
QLineEdit *CcEdit(QWidget *parent, const char *name, int maxLength = 0)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

QComboBox *CcCombo(QWidget *parent, const char *name)
{
    auto *combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    return combo;
}

QGroupBox *CcBoite(QWidget *parent, const char *name, const QString &titre)
{
    auto *box = new QGroupBox(titre, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// Assigns a field only when its value really changes, so saving an untouched form leaves the
// columns alone. Empty text is stored as null, not as an empty string: "2" over null is written,
// "2" over "2" is skipped, and "" over "2" clears the field. The query must already be in edit or
// insert state.
void CcPose(TQuery &q, const QString &name, const QString &value)
{
    TField &f = q.FieldByName(name);
    if (value.isEmpty()) {
        if (!f.IsNull())
            f.Clear();
    } else if (f.IsNull() || f.AsString() != value) {
        f.SetAsString(value);
    }
}

} // namespace

// Builds the three tabs and their signal links without reading the database. Lists that depend on
// data stay empty until FormShow fills them.
TFrmCodeClasse::TFrmCodeClasse(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmCodeClasse"));
    setWindowTitle(QStringLiteral("Gestion des Classes"));
    auto *principal = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    principal->addWidget(PageControl1);

    // "Codes Officiels"
    tsCodesOfficiels = new QWidget(PageControl1);
    tsCodesOfficiels->setObjectName(QStringLiteral("tsCodesOfficiels"));
    PageControl1->addTab(tsCodesOfficiels, QStringLiteral("Codes Officiels"));
    auto *codes = new QVBoxLayout(tsCodesOfficiels);
    DBGrid1 = new QTreeWidget(tsCodesOfficiels);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setRootIsDecorated(false);
    DBGrid1->setUniformRowHeights(true);
    DBGrid1->setHeaderLabels({QStringLiteral("Code Classe"), QStringLiteral("Année"), QStringLiteral("Enseignement"),
                              QStringLiteral("Degré")});
    DBGrid1->setColumnWidth(0, 110);
    DBGrid1->setColumnWidth(1, 110);
    DBGrid1->setColumnWidth(2, 220);
    codes->addWidget(DBGrid1, 1);
    auto *champs = new QFormLayout;
    cmbAnnee = CcCombo(tsCodesOfficiels, "cmbAnnee");
    champs->addRow(QStringLiteral("Année:"), cmbAnnee);
    dbedClasseCode = CcEdit(tsCodesOfficiels, "dbedClasseCode");
    champs->addRow(QStringLiteral("Code Classe Officiel:"), dbedClasseCode);
    dbedDegre = CcEdit(tsCodesOfficiels, "dbedDegre");
    champs->addRow(QStringLiteral("Degré:"), dbedDegre);
    cmbTypeEnseignement = CcCombo(tsCodesOfficiels, "cmbTypeEnseignement");
    champs->addRow(QStringLiteral("Type d'enseignement:"), cmbTypeEnseignement);
    codes->addLayout(champs);
    // These three edits are in no layout and stay hidden. They hold the raw column values, while
    // cmbAnnee and cmbTypeEnseignement show edNiveau and dbedTypeEnseignement as words; what gets
    // saved is the text of the edits, not the choice in the combos.
    edNiveau = CcEdit(tsCodesOfficiels, "edNiveau");
    dbedTypeEnseignement = CcEdit(tsCodesOfficiels, "dbedTypeEnseignement");
    dbedAnnee = CcEdit(tsCodesOfficiels, "dbedAnnee");
    LieAColonne(dbedClasseCode, QStringLiteral("CLASSE"), QStringLiteral("CLASSE_CODE"));
    LieAColonne(dbedDegre, QStringLiteral("CLASSE"), QStringLiteral("DEGRE"));
    LieAColonne(edNiveau, QStringLiteral("CLASSE"), QStringLiteral("NIVEAU"));
    LieAColonne(dbedAnnee, QStringLiteral("CLASSE"), QStringLiteral("ANNEE"));
    for (QLineEdit *cache : {edNiveau, dbedTypeEnseignement, dbedAnnee})
        cache->hide();

    // "Dénomination des classes"
    tsDenomination = new QWidget(PageControl1);
    tsDenomination->setObjectName(QStringLiteral("tsDenomination"));
    PageControl1->addTab(tsDenomination, QStringLiteral("Dénomination des classes"));
    auto *denomination = new QHBoxLayout(tsDenomination);
    TreeNT1 = new QTreeWidget(tsDenomination);
    TreeNT1->setObjectName(QStringLiteral("TreeNT1"));
    TreeNT1->setHeaderHidden(true);
    TreeNT1->setMinimumWidth(220);
    denomination->addWidget(TreeNT1, 1);
    auto *droite = new QVBoxLayout;
    denomination->addLayout(droite, 2);

    gbLibelle = CcBoite(tsDenomination, "gbLibelle", QStringLiteral("Libellé des classes"));
    auto *libelle = new QHBoxLayout(gbLibelle);
    libelle->addWidget(new QLabel(QStringLiteral("Utiliser le modèle:"), gbLibelle));
    cmbModele = CcCombo(gbLibelle, "cmbModele");
    for (const char16_t *modele : kCcModeles)
        cmbModele->addItem(QString::fromUtf16(modele));
    libelle->addWidget(cmbModele, 1);
    droite->addWidget(gbLibelle);

    gbDetail = CcBoite(tsDenomination, "gbDetail", QStringLiteral("Détail de la classe :  "));
    auto *detail = new QGridLayout(gbDetail);
    edDenomination = CcEdit(gbDetail, "edDenomination");
    LieAColonne(edDenomination, QStringLiteral("SOUSCLASSE"), QStringLiteral("LIBELLE"));
    // Read-only here, and the tag keeps SetControlsReadOnly from opening the field again when
    // Modifier unlocks the box around it. edCodeOfficiel below is handled the same way.
    edDenomination->setReadOnly(true);
    edDenomination->setProperty("tag", kCcTagLibre);
    btnEffaceDenom = new QPushButton(QStringLiteral("Effacer"), gbDetail);
    btnEffaceDenom->setObjectName(QStringLiteral("btnEffaceDenom"));
    cmbTitulaire = CcCombo(gbDetail, "cmbTitulaire");
    cmbCoTitulaire = CcCombo(gbDetail, "cmbCoTitulaire");
    edCodeOfficiel = CcEdit(gbDetail, "edCodeOfficiel");
    edCodeOfficiel->setReadOnly(true);
    edCodeOfficiel->setProperty("tag", kCcTagLibre);
    cmbEducateur = CcCombo(gbDetail, "cmbEducateur");
    cmbAccompagnateur = CcCombo(gbDetail, "cmbAccompagnateur");
    detail->addWidget(new QLabel(QStringLiteral("Dénomination:"), gbDetail), 0, 0);
    detail->addWidget(edDenomination, 0, 1);
    detail->addWidget(new QLabel(QStringLiteral("(*)"), gbDetail), 0, 2);
    detail->addWidget(btnEffaceDenom, 0, 3);
    detail->addWidget(new QLabel(QStringLiteral("Titulaire:"), gbDetail), 1, 0);
    detail->addWidget(cmbTitulaire, 1, 1, 1, 3);
    detail->addWidget(new QLabel(QStringLiteral("Co-titulaire:"), gbDetail), 2, 0);
    detail->addWidget(cmbCoTitulaire, 2, 1, 1, 3);
    detail->addWidget(new QLabel(QStringLiteral("Code Officiel:"), gbDetail), 3, 0);
    detail->addWidget(edCodeOfficiel, 3, 1, 1, 3);
    detail->addWidget(new QLabel(QStringLiteral("Educateur:"), gbDetail), 4, 0);
    detail->addWidget(cmbEducateur, 4, 1, 1, 3);
    detail->addWidget(new QLabel(QStringLiteral("Accompagnateur:"), gbDetail), 5, 0);
    detail->addWidget(cmbAccompagnateur, 5, 1, 1, 3);
    auto *note = new QLabel(QStringLiteral("(*) Le changement de dénomination de classe est actuellement indisponible"),
                            gbDetail);
    note->setWordWrap(true);
    detail->addWidget(note, 6, 0, 1, 4);
    droite->addWidget(gbDetail);

    gbRepas = CcBoite(tsDenomination, "gbRepas", QStringLiteral("Option des repas"));
    auto *repas = new QGridLayout(gbRepas);
    edService = CcEdit(gbRepas, "edService", 3);
    cmbService = CcCombo(gbRepas, "cmbService");
    repas->addWidget(new QLabel(QStringLiteral("N° de service:"), gbRepas), 0, 0);
    repas->addWidget(edService, 0, 1);
    repas->addWidget(cmbService, 0, 2);
    repas->addWidget(new QLabel(QStringLiteral("NB : 0 = pas de service attribué"), gbRepas), 1, 0, 1, 3);
    droite->addWidget(gbRepas);

    gbHoraire = CcBoite(tsDenomination, "gbHoraire", QStringLiteral("Horaire"));
    auto *horaire = new QVBoxLayout(gbHoraire);
    cbCoursMercrediPM = new QCheckBox(QStringLiteral("Cours le mercredi après-midi"), gbHoraire);
    cbCoursMercrediPM->setObjectName(QStringLiteral("cbCoursMercrediPM"));
    horaire->addWidget(cbCoursMercrediPM);
    droite->addWidget(gbHoraire);
    droite->addStretch(1);

    // "Groupes"
    tsGroupes = new TOngletGroupes(PageControl1);
    tsGroupes->setObjectName(QStringLiteral("tsGroupes"));
    PageControl1->addTab(tsGroupes, QStringLiteral("Groupes"));

    // The items are added in array order, with nothing before them, so that combo index and stored
    // number stay equal.
    for (const char16_t *type : kCcTypesEnseignement)
        cmbTypeEnseignement->addItem(QString::fromUtf16(type));
    for (const char16_t *annee : kCcAnnees)
        cmbAnnee->addItem(QString::fromUtf16(annee));

    // Puts the typed code in capitals at once. textEdited comes from user input only, so the
    // setText below does not call this again. The cursor is put back because setText moves it to
    // the end: typing "a" inside "3B" gives "3AB" with the cursor still after the A.
    connect(dbedClasseCode, &QLineEdit::textEdited, this, [this](const QString &texte) {
        if (texte == texte.toUpper())
            return;
        const int curseur = dbedClasseCode->cursorPosition();
        dbedClasseCode->setText(texte.toUpper());
        dbedClasseCode->setCursorPosition(curseur);
    });
    // activated fires on a user's choice and not on setCurrentIndex. The combos can therefore be
    // set from the edits without writing back into them.
    connect(cmbAnnee, &QComboBox::activated, this, &TFrmCodeClasse::cmbAnneeChange);
    connect(cmbTypeEnseignement, &QComboBox::activated, this, &TFrmCodeClasse::cmbTypeEnseignementChange);
    connect(edNiveau, &QLineEdit::textChanged, this, [this] { edNiveauChange(); });
    connect(dbedAnnee, &QLineEdit::textChanged, this, [this] { edNiveauChange(); });
    connect(dbedTypeEnseignement, &QLineEdit::textChanged, this, [this] { dbedTypeEnseignementChange(); });
    connect(DBGrid1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) { LigneChoisie(item); });
    // Clearing and filling the tree also changes its current item. m_affichage silences those
    // changes, so that no class is shown from a tree that is half built.
    connect(TreeNT1, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_affichage)
            TreeNT1Click();
    });
    connect(cmbModele, &QComboBox::activated, this, &TFrmCodeClasse::cmbModeleChange);
    connect(btnEffaceDenom, &QPushButton::clicked, this, &TFrmCodeClasse::btnEffaceDenomClick);
    // The detail is applied as the user leaves a field, presses Enter or
    // ticks the Wednesday box, so that the tree's label follows at once.
    for (QWidget *champ : std::initializer_list<QWidget *>{edDenomination, cmbTitulaire, cmbCoTitulaire, edCodeOfficiel,
                                                          cmbEducateur, cmbAccompagnateur, edService, cmbService,
                                                          cbCoursMercrediPM})
        champ->installEventFilter(this);
    // clicked is used rather than toggled because AfficheClasse calls setChecked. With toggled,
    // showing another class would apply the detail while its fields are only partly filled.
    connect(cbCoursMercrediPM, &QCheckBox::clicked, this, [this] {
        if (m_editionDenomination)
            ApplyDetail(edDenomination->text());
    });
}

// The window can be destroyed without a close event, so the clean-up runs here too; FormClose
// tolerates being called twice.
TFrmCodeClasse::~TFrmCodeClasse()
{
    FormClose();
}

// This query belongs to the data module and is not private to the window. Its position, state and
// filter are visible to whatever else uses it, which is why FormClose cancels a pending edit and
// removes the filter.
TQuery &TFrmCodeClasse::Classes() const
{
    return DataModule1->TBLCLASSE;
}

bool TFrmCodeClasse::OngletCodes() const
{
    return PageControl1->currentWidget() == tsCodesOfficiels;
}

// ---------------------------------------------------------------- showing and closing

void TFrmCodeClasse::Initialise(TEcole *ecole, bool fondamental)
{
    // The school is kept but not owned, so that Reinitialise can build the year again from it. A
    // null school gives no year, and the methods that need one then return early or show empty
    // lists.
    m_ecole = ecole;
    m_fondamental = fondamental;
    // The groups tab points into the year being replaced: the old one lives
    // until the tab has the new one.
    std::unique_ptr<TEcole> ancienne = std::move(m_ecoleClasses);
    // The window works on its own copy of the current year, limited to the same site filter and
    // site list as the given school. Applied details stay in this object until SaveSousClasses.
    if (ecole)
        m_ecoleClasses = std::make_unique<TEcole>(QStringLiteral("0"), GlobalParams.ANNEE,
                                                  ecole->CodeImplantationFiltre, false, TDateTime(),
                                                  ecole->ListeImplantations, false);
    if (m_ecoleClasses)
        tsGroupes->Initialise(m_ecoleClasses.get(), fondamental);
    // In fundamental mode only the denomination tab remains visible, and FormShow picks the
    // opening tab to match.
    PageControl1->setTabVisible(PageControl1->indexOf(tsCodesOfficiels), !fondamental);
    PageControl1->setTabVisible(PageControl1->indexOf(tsGroupes), !fondamental);
}

// Loads the year again after the codes have changed. The teacher combos and the tree point to
// objects of the year just replaced, so both must be refilled right after Initialise, before the
// user can choose from them.
void TFrmCodeClasse::Reinitialise()
{
    Initialise(m_ecole, m_fondamental);
    RemplitProfesseurs();
    RefreshTree();
}

void TFrmCodeClasse::FormShow()
{
    // The services come first because the later steps end in AfficheClasse, which looks the
    // class's meal service up in them.
    RemplitServices();
    PageControl1->setCurrentWidget(m_fondamental ? tsDenomination : tsCodesOfficiels);
    TQuery &q = Classes();
    if (!q.Active())
        q.Open();
    // The filter goes on before the grid is filled. Grid rows are matched to the query by record
    // number, so both must see the same set of rows.
    q.SetFilter(CcNonArchive);
    m_filtrePose = true;
    RemplitGrille();
    AfficheLigne();
    DsClasseStateChange();
    RemplitProfesseurs();
    RemplitUtilisateurs();
    RefreshTree();
    {
        const QSignalBlocker bloque(cmbModele);
        cmbModele->setCurrentIndex(GlobalParams.CLASSDISPL < cmbModele->count() ? GlobalParams.CLASSDISPL : 0);
    }
    m_modeleInitial = cmbModele->currentIndex();
    // With a web address configured, the model combo gets the tag that exempts it from
    // SetControlsReadOnly. This has to come before BoitesLectureSeule below, or the combo would be
    // locked with the rest.
    if (!GlobalParams.WEB_URL.trimmed().isEmpty())
        cmbModele->setProperty("tag", kCcTagLibre);
    BoitesLectureSeule(true);
    gbHoraire->setVisible(GlobalParams.MERCRED_PM);
}

// m_filtrePose makes the second call harmless and keeps a window that was never shown from
// cancelling an edit on the shared query. DataModule1 is tested because it may already be gone
// when the window is destroyed at exit.
void TFrmCodeClasse::FormClose()
{
    m_services.reset();
    if (!m_filtrePose || !DataModule1)
        return;
    m_filtrePose = false;
    Classes().Cancel();
    Classes().ClearFilter();
}

void TFrmCodeClasse::closeEvent(QCloseEvent *event)
{
    FormClose();
    QWidget::closeEvent(event);
}

// Fills the service combo in one of two ways, which AfficheClasse and ApplyDetail must tell apart
// by the same test on Count. With defined services each item carries a pointer into m_services.
// With none, items 1 to 20 are generic and the index is itself the service number, so "3e service"
// is 3. Item 0 means no service in both.
void TFrmCodeClasse::RemplitServices()
{
    m_services = std::make_unique<TRepasServices>();
    const QSignalBlocker bloque(cmbService);
    cmbService->clear();
    cmbService->addItem(QStringLiteral("Aucun service attribué"));
    if (m_services->Count() > 0) {
        for (int i = 0; i < m_services->Count(); ++i)
            cmbService->addItem(m_services->GetItem(i)->LIBELLE, QVariant::fromValue<void *>(m_services->GetItem(i)));
    } else {
        cmbService->addItem(QStringLiteral("1er service"));
        for (int n = 2; n <= 20; ++n)
            cmbService->addItem(QString::number(n) + QStringLiteral("e service"));
    }
    cmbService->setCurrentIndex(0);
}

// ---------------------------------------------------------------- "Codes Officiels"

void TFrmCodeClasse::RemplitGrille()
{
    TQuery &q = Classes();
    // Selecting the current row below would otherwise reach LigneChoisie and move the query again.
    m_affichage = true;
    DBGrid1->clear();
    // Filling the grid walks the query's cursor, which must not happen while a row is being
    // edited. In that state the grid is left empty.
    if (q.State() == TDataSetState::dsBrowse) {
        // The position is saved and restored around the walk. Record numbers start at 1 and grid
        // rows at 0, so record 5 is selected as row 4; this holds only as long as the grid is not
        // sorted on its own.
        const int courant = q.RecNo();
        QList<QTreeWidgetItem *> lignes;
        for (q.First(); !q.Eof(); q.Next()) {
            auto *item = new QTreeWidgetItem(QStringList{q.FieldByName(kCcCode).AsString(),
                                                         q.FieldByName(QStringLiteral("LIBELLE_ANNEE")).AsString(),
                                                         q.FieldByName(QStringLiteral("LIBELLE_ENSEIGNEMENT")).AsString(),
                                                         q.FieldByName(QStringLiteral("DEGRE")).AsString()});
            item->setData(0, Qt::UserRole, q.FieldByName(kCcCode).AsString());
            lignes << item;
        }
        DBGrid1->addTopLevelItems(lignes);
        if (courant > 0)
            q.SetRecNo(courant);
        const int ligne = q.RecNo() - 1;
        if (ligne >= 0 && ligne < DBGrid1->topLevelItemCount())
            DBGrid1->setCurrentItem(DBGrid1->topLevelItem(ligne));
    }
    m_affichage = false;
}

void TFrmCodeClasse::LigneChoisie(QTreeWidgetItem *item)
{
    // The query is moved only from browse state, since leaving a row under edit would disturb what
    // the user is typing.
    if (m_affichage || !item || Classes().State() != TDataSetState::dsBrowse)
        return;
    Classes().Locate(kCcCode, item->data(0, Qt::UserRole));
    AfficheLigne();
}

// Copies the query's current row into the fields. It serves browsing, editing and inserting alike,
// and is called after each step that moves the cursor or changes the state.
void TFrmCodeClasse::AfficheLigne()
{
    TQuery &q = Classes();
    // Only an empty set in browse state has no row to read. During an insert the new row's own
    // fields are read, even when the table holds nothing else.
    const bool vide = q.State() == TDataSetState::dsBrowse && q.IsEmpty();
    auto texte = [&q, vide](const char *champ) {
        return vide ? QString() : q.FieldByName(QString::fromLatin1(champ)).AsString();
    };
    dbedClasseCode->setText(texte("CLASSE_CODE"));
    dbedDegre->setText(texte("DEGRE"));
    dbedAnnee->setText(texte("ANNEE"));
    edNiveau->setText(texte("NIVEAU"));
    dbedTypeEnseignement->setText(texte("TYPE_ENSEIGNEMENT"));
    // The two calls are needed besides the signals: textChanged stays silent when the text is the
    // same as before. A first row with no level would leave the combo on entry 0, chosen by Qt as
    // items were added, instead of -1.
    edNiveauChange();
    dbedTypeEnseignementChange();
}

// Shows the level number as a year in the combo. Text that is not a number, or one past the list
// such as 9, leaves the combo with no selection; the edit keeps its value, so saving does not lose
// it.
void TFrmCodeClasse::edNiveauChange()
{
    bool ok = false;
    const int niveau = edNiveau->text().trimmed().toInt(&ok);
    cmbAnnee->setCurrentIndex(ok && niveau < cmbAnnee->count() ? niveau : -1);
}

void TFrmCodeClasse::dbedTypeEnseignementChange()
{
    bool ok = false;
    const int type = dbedTypeEnseignement->text().trimmed().toInt(&ok);
    cmbTypeEnseignement->setCurrentIndex(ok && type < cmbTypeEnseignement->count() ? type : -1);
}

// Writes the chosen year back as a level number, and the blank entry as empty text. The signal is
// blocked because edNiveauChange would read that empty text as no number and move the combo from 0
// to -1.
void TFrmCodeClasse::cmbAnneeChange()
{
    const QSignalBlocker bloque(edNiveau);
    edNiveau->setText(cmbAnnee->currentIndex() > 0 ? QString::number(cmbAnnee->currentIndex()) : QString());
}

void TFrmCodeClasse::cmbTypeEnseignementChange()
{
    const QSignalBlocker bloque(dbedTypeEnseignement);
    dbedTypeEnseignement->setText(cmbTypeEnseignement->currentIndex() > 0
                                      ? QString::number(cmbTypeEnseignement->currentIndex())
                                      : QString());
}

// Moves the fields into the row being edited, without posting it. Code, degree and level are
// trimmed, and the code is put in capitals again for text that was not typed by hand.
void TFrmCodeClasse::DsClasseUpdateData()
{
    TQuery &q = Classes();
    CcPose(q, kCcCode, dbedClasseCode->text().trimmed().toUpper());
    CcPose(q, QStringLiteral("DEGRE"), dbedDegre->text().trimmed());
    CcPose(q, QStringLiteral("ANNEE"), dbedAnnee->text());
    CcPose(q, QStringLiteral("NIVEAU"), edNiveau->text().trimmed());
    const QString type = dbedTypeEnseignement->text().trimmed();
    TField &champType = q.FieldByName(QStringLiteral("TYPE_ENSEIGNEMENT"));
    if (type.isEmpty())
        champType.Clear();
    else
        champType.SetAsInteger(type.toInt());
}

// Matches the fields to the query's state. Nothing calls it automatically: each method that
// starts, ends or cancels an edit has to do so. The grid is disabled during an edit so that the
// user cannot select another row under it.
void TFrmCodeClasse::DsClasseStateChange()
{
    const TDataSetState etat = Classes().State();
    const bool edition = etat == TDataSetState::dsEdit || etat == TDataSetState::dsInsert;
    const QColor fond = edition ? QColor(Qt::white) : QColor(0xC0, 0xC0, 0xC0);
    for (QLineEdit *edit : {dbedClasseCode, dbedDegre, edNiveau}) {
        edit->setReadOnly(!edition);
        SetControlColour(edit, fond);
    }
    for (QComboBox *combo : {cmbAnnee, cmbTypeEnseignement}) {
        combo->setEnabled(edition);
        SetControlColour(combo, fond);
    }
    DBGrid1->setEnabled(!edition);
}

// ---------------------------------------------------------------- "Dénomination des classes"

void TFrmCodeClasse::RemplitProfesseurs()
{
    for (QComboBox *combo : {cmbTitulaire, cmbCoTitulaire}) {
        const QSignalBlocker bloque(combo);
        combo->clear();
    }
    if (!m_ecoleClasses)
        return;
    TProfesseurs *professeurs = m_ecoleClasses->GetProfesseurs();
    for (int i = 0; i < professeurs->Count(); ++i) {
        TProfesseur *p = professeurs->GetItem(i);
        // Teachers marked obsolete are not offered, nor, in fundamental mode, those without the
        // fundamental flag.
        if (p->OBSOLETE || (m_fondamental && !p->FLG_FONDAMENTAL))
            continue;
        for (QComboBox *combo : {cmbTitulaire, cmbCoTitulaire}) {
            const QSignalBlocker bloque(combo);
            combo->addItem(p->GetFullName(), QVariant::fromValue<void *>(p));
        }
    }
    // Qt selects the first item added to an empty combo. Without this reset the first teacher
    // would appear as the chosen one, and ApplyDetail would assign him.
    cmbTitulaire->setCurrentIndex(-1);
    cmbCoTitulaire->setCurrentIndex(-1);
}

// Fills both staff combos and m_codesUtilisateurs in step: item i of either combo is the user
// whose code is at position i. Hidden users are skipped in all three, and an entry added to one
// alone would shift every later choice onto the wrong person.
void TFrmCodeClasse::RemplitUtilisateurs()
{
    m_codesUtilisateurs.clear();
    for (QComboBox *combo : {cmbEducateur, cmbAccompagnateur}) {
        const QSignalBlocker bloque(combo);
        combo->clear();
    }
    TQuery &q = DataModule1->TblUtilisateur;
    if (!q.Active())
        q.Open();
    // The user table is shared as well, so its cursor is put back where it was after the walk.
    const int courant = q.RecNo();
    for (q.First(); !q.Eof(); q.Next()) {
        const QString code = q.FieldByName(QStringLiteral("USER_CODE")).AsString();
        if (IsHiddenUser(code))
            continue;
        const QString nom = q.FieldByName(QStringLiteral("NOM")).AsString() + QLatin1Char(' ') +
                            q.FieldByName(QStringLiteral("PRENOM")).AsString();
        m_codesUtilisateurs << code;
        for (QComboBox *combo : {cmbEducateur, cmbAccompagnateur}) {
            const QSignalBlocker bloque(combo);
            combo->addItem(nom);
        }
    }
    if (courant > 0)
        q.SetRecNo(courant);
    cmbEducateur->setCurrentIndex(-1);
    cmbAccompagnateur->setCurrentIndex(-1);
}

void TFrmCodeClasse::RefreshTree()
{
    m_affichage = true;
    TreeNT1->clear();
    if (m_ecoleClasses) {
        FillTreeNTClassesImplantation(m_ecoleClasses.get(), TreeNT1, false);
        if (m_fondamental) {
            // Only the nursery and primary classes, and their sites.
            QList<QTreeWidgetItem *> retirer;
            std::function<void(QTreeWidgetItem *)> parcourt = [&](QTreeWidgetItem *noeud) {
                if (TClasse *classe = NodeClasse(noeud)) {
                    if (!classe->IsFondamental())
                        retirer << noeud;
                } else if (TImplantation *site = NodeImplantation(noeud)) {
                    if (!site->FLG_FONDAMENTAL) {
                        retirer << noeud;
                        // A rejected site is not searched further. Its children are deleted along
                        // with it, so listing one of them too would delete it twice.
                        return;
                    }
                }
                for (int i = 0; i < noeud->childCount(); ++i)
                    parcourt(noeud->child(i));
            };
            for (int i = 0; i < TreeNT1->topLevelItemCount(); ++i)
                parcourt(TreeNT1->topLevelItem(i));
            for (QTreeWidgetItem *noeud : retirer)
                delete noeud;
        }
        TreeNT1->expandAll();
        TreeNT1->sortItems(0, Qt::AscendingOrder);
    }
    m_affichage = false;
    if (TreeNT1->topLevelItemCount() > 0) {
        TreeNT1->setCurrentItem(TreeNT1->topLevelItem(0));
        TreeNT1->scrollToItem(TreeNT1->topLevelItem(0));
    }
    AfficheClasse();
}

TClasse *TFrmCodeClasse::ClasseSelectionnee() const
{
    return NodeClasse(TreeNT1->currentItem());
}

void TFrmCodeClasse::TreeNT1Click()
{
    AfficheClasse();
}

void TFrmCodeClasse::AfficheClasse()
{
    // A site or an empty selection has no class, and the fields then keep what they showed.
    TClasse *classe = ClasseSelectionnee();
    if (!classe)
        return;
    const QString libelle = classe->GetLibelle();
    edDenomination->setText(libelle);
    // The label may just have changed through ApplyDetail, so the selected node is renamed here
    // without building the tree again.
    TreeNT1->currentItem()->setText(0, libelle);
    edCodeOfficiel->setText(classe->ClasseCode + QLatin1Char(' ') + classe->SousClasse);
    auto choisitProf = [](QComboBox *combo, TProfesseur *p) {
        const QSignalBlocker bloque(combo);
        combo->setCurrentIndex(p ? combo->findData(QVariant::fromValue<void *>(p)) : -1);
    };
    choisitProf(cmbTitulaire, classe->GetTitulaire());
    choisitProf(cmbCoTitulaire, classe->GetCotitulaire());
    btnEffaceDenom->setEnabled(m_editionDenomination && classe->HasLibelleSousClasse());
    const int numero = classe->GetNumeroServiceRepas();
    edService->setText(QString::number(numero));
    {
        const QSignalBlocker bloque(cmbService);
        if (m_services && m_services->Count() > 0) {
            TRepasService *service = m_services->FindByNumero(numero);
            cmbService->setCurrentIndex(service ? cmbService->findData(QVariant::fromValue<void *>(service)) : -1);
        } else {
            // Without defined services the number is the combo index. A number above 20 has no
            // item and shows as no selection.
            cmbService->setCurrentIndex(numero >= 0 && numero < cmbService->count() ? numero : -1);
        }
    }
    cbCoursMercrediPM->setChecked(classe->GetIsCoursMercrediPM());
    auto choisitUtilisateur = [this](QComboBox *combo, const QString &code) {
        const QSignalBlocker bloque(combo);
        combo->setCurrentIndex(code.isEmpty() ? -1 : int(m_codesUtilisateurs.indexOf(code)));
    };
    choisitUtilisateur(cmbEducateur, classe->GetEducateur());
    choisitUtilisateur(cmbAccompagnateur, classe->GetAccompagnateur());
}

// Writes the fields into the selected class of the window's year, then shows the class again so
// that the label and the clear button follow. The label is a parameter because the clear button
// passes an empty one while the other fields are still applied. Nothing reaches the database here.
void TFrmCodeClasse::ApplyDetail(const QString &libelle)
{
    TClasse *classe = ClasseSelectionnee();
    if (!classe || !m_ecoleClasses)
        return;
    m_ecoleClasses->SetLibelleSousClasse(classe, libelle);
    auto prof = [](QComboBox *combo) {
        return combo->currentIndex() < 0 ? nullptr : static_cast<TProfesseur *>(combo->currentData().value<void *>());
    };
    classe->SetTitulaire(prof(cmbTitulaire));
    classe->SetCotitulaire(prof(cmbCoTitulaire));
    auto code = [this](QComboBox *combo) {
        const int i = combo->currentIndex();
        return i >= 0 && i < m_codesUtilisateurs.size() ? m_codesUtilisateurs[i] : QString();
    };
    classe->SetEducateur2(code(cmbEducateur));
    classe->SetAccompagnateur2(code(cmbAccompagnateur));
    if (classe->GetIsCoursMercrediPM() != cbCoursMercrediPM->isChecked())
        classe->SetIsCoursMercrediPM(cbCoursMercrediPM->isChecked());
    // Index 0 removes the service. An index of -1, shown when the class's number matches no item,
    // leaves the stored number as it is.
    const int choix = cmbService->currentIndex();
    if (choix == 0) {
        classe->SetNumeroServiceRepas(0);
    } else if (choix > 0) {
        if (m_services && m_services->Count() > 0) {
            if (auto *service = static_cast<TRepasService *>(cmbService->currentData().value<void *>()))
                classe->SetNumeroServiceRepas(service->NUMERO_SERVICE);
        } else {
            classe->SetNumeroServiceRepas(choix);
        }
    }
    AfficheClasse();
}

void TFrmCodeClasse::btnEffaceDenomClick()
{
    ApplyDetail(QString());
}

void TFrmCodeClasse::cmbModeleChange()
{
    // Labels everywhere follow at once; PARAM keeps the old model until saved.
    GlobalParams.CLASSDISPL = static_cast<quint8>(std::max(0, cmbModele->currentIndex()));
    RefreshTree();
}

bool TFrmCodeClasse::eventFilter(QObject *watched, QEvent *event)
{
    auto *controle = qobject_cast<QWidget *>(watched);
    // Delete empties the four staff combos, which have no blank entry to choose. The key is
    // consumed here, and the change is applied when the combo loses the focus.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        if (auto *combo = qobject_cast<QComboBox *>(watched);
            combo && (combo == cmbTitulaire || combo == cmbCoTitulaire || combo == cmbEducateur ||
                      combo == cmbAccompagnateur)) {
            combo->setCurrentIndex(-1);
            return true;
        }
    }
    // Outside edit mode nothing can have changed: applying would only make
    // sub-class rows the user never asked for.
    if (m_editionDenomination && controle) {
        // Clicking another class in the tree takes the focus from the field before the tree
        // changes its selection. The detail therefore still goes to the class it was typed for.
        const bool sortie = event->type() == QEvent::FocusOut;
        const bool entree = event->type() == QEvent::KeyRelease &&
                            (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return ||
                             static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter) &&
                            (watched == edDenomination || watched == edCodeOfficiel || watched == edService);
        if (sortie || entree)
            ApplyDetail(edDenomination->text());
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmCodeClasse::BoitesLectureSeule(bool lectureSeule)
{
    for (QGroupBox *boite : {gbLibelle, gbDetail, gbRepas, gbHoraire})
        SetControlsReadOnly(boite, lectureSeule);
    // The clear button is only switched off here. On unlocking, Modifier calls AfficheClasse next,
    // which enables it if the class has a label of its own.
    if (lectureSeule)
        btnEffaceDenom->setEnabled(false);
}

// Stores the chosen model in PARAM, only if it differs from the last one stored or shown at
// opening. m_modeleInitial moves on after Post alone, so a write that throws is tried again at the
// next save. A missing CLASSDISPL row is not created.
void TFrmCodeClasse::EcritModeleAffichage()
{
    const int modele = cmbModele->currentIndex();
    if (modele < 0 || modele == m_modeleInitial)
        return;
    TQuery &param = DataModule1->TblParam;
    if (!param.Active())
        param.Open();
    if (!param.Locate(QStringLiteral("CODE_PARAM"), QStringLiteral("CLASSDISPL")))
        return;
    param.Edit();
    param.FieldByName(QStringLiteral("VALEUR")).SetAsString(QString::number(modele));
    param.Post();
    m_modeleInitial = modele;
}

// ---------------------------------------------------------------- the administration toolbar

void TFrmCodeClasse::customEvent(QEvent *event)
{
    // Toolbar commands are posted as custom events. Other events go to the base class, as do
    // commands received when there is no data module left to act on.
    auto *message = dynamic_cast<TWindowMessage *>(event);
    if (!message || !DataModule1) {
        QWidget::customEvent(event);
        return;
    }
    switch (message->Message()) {
    case MSG_NOUVEAU:
        Nouveau();
        break;
    case MSG_MODIFIER:
        Modifier();
        break;
    case MSG_SUPPRIMER:
        Supprimer();
        break;
    case MSG_ENREGISTRER:
        Enregistrer();
        break;
    case MSG_ANNULER:
        Annuler();
        break;
    case MSG_IMPRESSION:
        tsGroupes->Imprime();
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

void TFrmCodeClasse::Nouveau()
{
    if (!OngletCodes())
        return;
    TQuery &q = Classes();
    // A pending edit is dropped before the cursor moves, so First does not leave a half-typed row
    // behind it. The fields are shown after Insert, when they read the new row.
    q.Cancel();
    q.First();
    q.Insert();
    AfficheLigne();
    DsClasseStateChange();
    dbedClasseCode->setFocus();
}

void TFrmCodeClasse::Modifier()
{
    if (OngletCodes()) {
        Classes().Edit();
        AfficheLigne();
        DsClasseStateChange();
        cmbAnnee->setFocus();
        return;
    }
    if (PageControl1->currentWidget() != tsDenomination)
        return;
    // The flag is set before AfficheClasse, which reads it to decide on the clear button, and it
    // is also what lets the event filter start applying changes.
    m_editionDenomination = true;
    BoitesLectureSeule(false);
    AfficheClasse();
}

void TFrmCodeClasse::Supprimer()
{
    if (!OngletCodes())
        return;
    TQuery &q = Classes();
    // During an edit or insert the delete command only abandons the entry, so no stored row is
    // touched.
    if (q.State() == TDataSetState::dsEdit || q.State() == TDataSetState::dsInsert) {
        Annuler();
        return;
    }
    if (q.IsEmpty())
        return;
    const QString code = q.FieldByName(kCcCode).AsString();
    // Deleting would leave those rows naming a code that no longer exists.
    const QStringList usages = CcUtilisations(code);
    if (!usages.isEmpty()) {
        ShowWarning(QStringLiteral("Le code classe %1 ne peut pas être effacé : il est utilisé par %2 "
                                   "(toutes années scolaires confondues).")
                        .arg(code, usages.join(QStringLiteral(", "))));
        return;
    }
    const QString question = QStringLiteral("Etes-vous sûr de vouloir effacer cette information ?\r\nSigle: ") + code +
                             QStringLiteral("\r\n") + QStringLiteral("Degré: ") +
                             q.FieldByName(QStringLiteral("DEGRE")).AsString() + QStringLiteral("\r\n") +
                             QStringLiteral("Classe: ") + q.FieldByName(QStringLiteral("ANNEE")).AsString();
    if (!AskConfirmation(question))
        return;
    try {
        q.Delete();
    } catch (const EDatabaseError &e) {
        // Takes the query out of whatever state the failed deletion left it in, so that the grid
        // below can be filled again from the rows still present.
        q.Cancel();
        ShowError(QStringLiteral("Le code classe %1 n'a pas été effacé :\n").arg(code) + e.Message());
    }
    RemplitGrille();
    AfficheLigne();
    DsClasseStateChange();
}

void TFrmCodeClasse::Enregistrer()
{
    if (OngletCodes())
        EnregistreCode();
    else if (PageControl1->currentWidget() == tsDenomination)
        EnregistreDenomination();
}

void TFrmCodeClasse::EnregistreCode()
{
    TQuery &q = Classes();
    if (q.State() != TDataSetState::dsEdit && q.State() != TDataSetState::dsInsert)
        return;
    // ANNEE is always written as "-" from this window. It is set before DsClasseUpdateData so that
    // the column is filled when the required fields are checked.
    dbedAnnee->setText(QStringLiteral("-"));
    DsClasseUpdateData();
    // Says where the focus goes when a required column is empty. Level and type lead to their
    // combos, because the edits that hold them are hidden. Keys are in capitals, and the reported
    // name is converted to match.
    const QHash<QString, QWidget *> controles{{kCcCode, dbedClasseCode},
                                              {QStringLiteral("DEGRE"), dbedDegre},
                                              {QStringLiteral("NIVEAU"), cmbAnnee},
                                              {QStringLiteral("TYPE_ENSEIGNEMENT"), cmbTypeEnseignement}};
    if (!DataModule1->CheckRequiredFields(q, [&controles](const QString &champ) {
            if (QWidget *w = controles.value(champ.toUpper()))
                w->setFocus();
        }))
        return;
    // Read before Post because the query is closed and reopened afterwards; the code is what finds
    // the row again.
    const QString code = q.FieldByName(kCcCode).AsString();
    try {
        q.Post();
    } catch (const EAbort &) {
        return;
    } catch (const EDatabaseError &e) {
        // A code that already exists is dropped entirely: the entry is cancelled and the grid
        // returns to the stored rows. Other database errors keep it open.
        if (DataModule1->ShowDuplicateKeyError(e)) {
            q.Cancel();
            RemplitGrille();
            AfficheLigne();
            DsClasseStateChange();
            return;
        }
        // The row stays in edit so that the user can correct it.
        ShowError(QStringLiteral("Le code classe %1 n'a pas été enregistré :\n").arg(code) + e.Message());
        return;
    }
    // Reopening reads the row back with the columns this form does not write, such as
    // LIBELLE_ANNEE and LIBELLE_ENSEIGNEMENT, which the grid displays.
    q.Close();
    q.Open();
    q.Locate(kCcCode, code);
    RemplitGrille();
    AfficheLigne();
    DsClasseStateChange();
    DBGrid1->setFocus();
    // Comes last, once the query is back in browse state. The window's year was loaded before this
    // change, so it is rebuilt for the other tabs.
    Reinitialise();
}

void TFrmCodeClasse::EnregistreDenomination()
{
    if (!m_ecoleClasses)
        return;
    // Picks up the field still being edited, since a toolbar click does not have to take the focus
    // from it.
    ApplyDetail(edDenomination->text());
    // Cleared before saving: an error message takes the focus, and with the flag still set the
    // event filter would apply the detail again.
    m_editionDenomination = false;
    try {
        // The sub-classes are written first. If that throws, the display model is not written
        // either and stays pending for the next save.
        m_ecoleClasses->SaveSousClasses();
        EcritModeleAffichage();
    } catch (const Exception &e) {
        // The applied details stay in the window's year for the next save.
        ShowError(QStringLiteral("La dénomination des classes n'a pas été enregistrée :\n") + e.Message());
    }
    BoitesLectureSeule(true);
}

void TFrmCodeClasse::Annuler()
{
    if (OngletCodes()) {
        Classes().Cancel();
        RemplitGrille();
        AfficheLigne();
        DsClasseStateChange();
        DBGrid1->setFocus();
        return;
    }
    // What was applied stays in the window's year and goes with the next save.
    m_editionDenomination = false;
    BoitesLectureSeule(true);
}

// ---------------------------------------------------------------- the command

void RegisterCodeClasseCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    command.ObjectName = QStringLiteral("btnClasse");
    command.Caption = QStringLiteral("Gestion des Classes");
    command.Action = [](TFrmMain &main) {
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmCodeClasse(parent); }, 0))
            return;
        auto *form = qobject_cast<TFrmCodeClasse *>(main.DockedForm());
        if (!form)
            return;
        // The order matters: FormShow reads the mode and the year that Initialise sets. A null or
        // different docked form ends the command before this point.
        form->Initialise(main.Ecole(), main.ModeFondamental());
        form->FormShow();
        form->show();
        form->setFocus();
    };
    RegisterModuleCommand(std::move(command));
}
