/*
 * Shows the selected pupil's identity, two responsible persons, current studies and photo on a
 * tabbed sheet, and stores the fields that may be edited. The constructor builds the widgets and
 * registers the form for the shell's messages; customEvent then follows the selection in m_eleve,
 * and ShowEleve copies that record into the fields. Edits travel the other way, through slots that
 * hand the text to the pupil's setters, the second responsible person's data being written as one
 * record by SaveResponsable2. DockSignaletique creates the form, gives it the school and then has
 * the current selection sent again.
 */
#include "students/ui/Frm_Signaletique.h"

#include "core/GlobalRecords.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/ui/LargeurColonne.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_PreviewImage.h"
#include "shell/WindowMessages.h"
#include "students/ui/Frm_Etudiant.h"
#include "students/ui/QuioButtonTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <tuple>
#include <utility>

namespace {

using SigTable = std::initializer_list<std::pair<const char *, const char *>>;

// Read in both directions, by LibellePays from code to label and by CodePays from label to code,
// so codes and labels must both stay unique. An initializer_list merely points at its elements;
// they live as long as this namespace variable, which is why the table is passed by reference and
// not built inside a function and returned.
const SigTable kSigPays = {{"FR", "FRANCE"}, {"LU", "GRAND DUCHÉ DU LUXEMBOURG"}, {"DE", "ALLEMAGNE"},
                           {"CH", "SUISSE"}};
// Used from code to label for a read-only field, so a code missing here leaves that field empty
// without touching the stored one.
const SigTable kSigReligions = {{"M", "Morale"},    {"C", "Catholique"}, {"I", "Islamique"},
                                {"J", "Israélite"}, {"O", "Orthodoxe"},  {"P", "Protestant"},
                                {"E", "E.P.A."},    {"D", "CPC"}};
// Codes have a meaning per table: "D" is Allemand here but CPC among the religions, and Germany is
// "DE" among the countries.
const SigTable kSigLangues = {{"N", "Néerlandais"}, {"A", "Anglais"}, {"D", "Allemand"}, {"E", "Espagnol"},
                              {"I", "Italien"},     {"R", "Russe"},   {"C", "Chinois"},  {"B", "Arabe"}};

// Linear search for an exact, case-sensitive code; the first match wins. With the country table
// "CH" gives "SUISSE", while "ch" or an unlisted code gives an empty string, which callers take as
// "no label".
QString SigLibelle(const SigTable &table, const QString &code)
{
    if (code.isEmpty())
        return QString();
    // Codes are plain ASCII and compare as Latin-1; labels hold accents, as in "Israélite", and
    // must be decoded as UTF-8.
    for (const auto &[c, l] : table)
        if (code == QLatin1String(c))
            return QString::fromUtf8(l);
    return QString();
}

// A zero date stands for "not recorded" and gives an empty field instead of a formatted zero day.
QString SigDate(TDateTime date)
{
    return date.IsZero() ? QString() : FormatDateShort(date);
}

// Shared by the constructor and btnSizePanelClick, so that unfolding the panel restores the width
// it was built with.
constexpr int kSigLargeurDetail = 182;

} // namespace

// Builds the whole sheet in code. Widgets and layouts belong to their Qt parents, so nothing is
// deleted by hand. Object names are more than labels here: pages are looked up by them when a tab
// is clicked and when a pupil is shown.
TFrmSignaletique::TFrmSignaletique(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmSignaletique"));
    setWindowTitle(QStringLiteral("Signalétique de l'élève"));
    auto *racine = new QVBoxLayout(this);
    racine->setContentsMargins(0, 0, 0, 0);

    auto *panTitre = new QWidget(this);
    panTitre->setObjectName(QStringLiteral("panTitre"));
    // A plain child widget does not paint its palette's Window colour unless this is on; without
    // it the white title would lose its blue background.
    panTitre->setAutoFillBackground(true);
    QPalette fond = panTitre->palette();
    fond.setColor(QPalette::Window, QColor(0x33, 0x5C, 0x8C));
    fond.setColor(QPalette::WindowText, Qt::white);
    panTitre->setPalette(fond);
    auto *titre = new QHBoxLayout(panTitre);
    lblTitre = new QLabel(QStringLiteral("Signalétique de l'élève"), panTitre);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont grand = lblTitre->font();
    grand.setPointSize(grand.pointSize() + 4);
    grand.setBold(true);
    lblTitre->setFont(grand);
    titre->addWidget(lblTitre, 1);
    racine->addWidget(panTitre);

    auto *corps = new QHBoxLayout;
    racine->addLayout(corps, 1);
    auto *gauche = new QVBoxLayout;
    corps->addLayout(gauche, 1);

    // The tab row: one group, "Notes" hidden.
    auto *rangee = new QWidget(this);
    rangee->setObjectName(QStringLiteral("panOnglets"));
    // The tabs are placed with move() and no layout manages the row, so it has no height of its
    // own to offer to the column around it.
    rangee->setFixedHeight(30);
    // x is a fixed position in pixels: tabs start every 150, so a new one after "Notes" would
    // start at 750.
    auto tab = [rangee](const char *nom, const QString &caption, int x) {
        auto *t = new TQuioButtonTab(rangee);
        t->setObjectName(QString::fromLatin1(nom));
        t->SetCaption(caption);
        t->move(x, 0);
        return t;
    };
    TabDonneesGenerales = tab("TabDonneesGenerales", QStringLiteral("Données générales"), 0);
    TabResponsable1 = tab("TabResponsable1", QStringLiteral("Responsable 1"), 150);
    TabResponsable2 = tab("TabResponsable2", QStringLiteral("Responsable 2"), 300);
    TabEtudesEnCours = tab("TabEtudesEnCours", QStringLiteral("Etudes en cours"), 450);
    TabNotes = tab("TabNotes", QStringLiteral("Notes"), 600);
    // Hidden but still created, connected and paired with a page, so the tab table below can treat
    // it like the others.
    TabNotes->hide();
    // Matches the stack, which shows the first page added to it, "DonneesGenerales". Changing the
    // order of the pages means changing this line too.
    TabDonneesGenerales->SetSelected(true);
    gauche->addWidget(rangee);

    Notebook = new QStackedWidget(this);
    Notebook->setObjectName(QStringLiteral("Notebook"));
    gauche->addWidget(Notebook, 1);
    // Adds a named page to either stack and returns its grid. The name is the key for later
    // lookups, and the top-left alignment keeps the rows together instead of spreading them over
    // the page.
    auto page = [](QStackedWidget *nb, const char *nom) {
        auto *p = new QWidget(nb);
        p->setObjectName(QString::fromLatin1(nom));
        nb->addWidget(p);
        auto *g = new QGridLayout(p);
        g->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        return g;
    };
    // Adds a label and a read-only field on a new row. The row number is read once, before
    // anything is added, because adding the label already raises rowCount(). An empty QGridLayout
    // reports one row, so the first field lands on row 1 and row 0 stays free.
    auto champ = [](QGridLayout *g, const char *nom, const QString &libelle) {
        QWidget *parent = g->parentWidget();
        auto *e = new TQuioEdit(parent);
        e->setObjectName(QString::fromLatin1(nom));
        e->SetEditable(false);
        e->setMinimumWidth(176);
        const int ligne = g->rowCount();
        g->addWidget(new QLabel(libelle, parent), ligne, 0);
        g->addWidget(e, ligne, 1);
        return e;
    };
    // Returns its argument so that it can wrap a call to champ, undoing the read-only state set
    // there.
    auto modifiable = [](TQuioEdit *e) {
        e->SetEditable(true);
        e->SetShowEditable(true);
        return e;
    };

    QGridLayout *g = page(Notebook, "DonneesGenerales");
    edEleveNom = champ(g, "edEleveNom", QStringLiteral("Nom de l'élève: "));
    edElevePrenom = champ(g, "edElevePrenom", QStringLiteral("Prénom de l'élève: "));
    edMatricule = champ(g, "edMatricule", QStringLiteral("Matricule WBE: "));
    edEleveNiss = champ(g, "edEleveNiss", QStringLiteral("N° Registre nat.: "));
    edEleveNationalite = champ(g, "edEleveNationalite", QStringLiteral("Nationnalité : "));
    edEleveDateNaissance = champ(g, "edEleveDateNaissance", QStringLiteral("Date de naissance : "));
    edEleveLieuNaissance = champ(g, "edEleveLieuNaissance", QStringLiteral("Lieu de naissance :"));
    edElevePaysNaissance = champ(g, "edElevePaysNaissance", QStringLiteral("Pays de naissance : "));
    edEleveAdresse = champ(g, "edEleveAdresse", QStringLiteral("Adresse : "));
    edEleveNumero = champ(g, "edEleveNumero", QStringLiteral("N° : "));
    edEleveBoite = champ(g, "edEleveBoite", QStringLiteral("Boîte : "));
    edEleveCodePostal = champ(g, "edEleveCodePostal", QStringLiteral("Code postal : "));
    edEleveLocalite = champ(g, "edEleveLocalite", QStringLiteral("Localité : "));
    edElevePays = champ(g, "edElevePays", QStringLiteral("Pays: "));
    edEleveGSM = modifiable(champ(g, "edEleveGSM", QStringLiteral("GSM personnel : ")));
    edEleveCourriel = modifiable(champ(g, "edEleveCourriel", QStringLiteral("Courriel : ")));

    // g now points to the next page's grid; a field added after this line goes to that page,
    // whatever its name says.
    g = page(Notebook, "Responsable1");
    edResponsable1Nom = champ(g, "edResponsable1Nom", QStringLiteral("Nom : "));
    edResponsable1Prenom = champ(g, "edResponsable1Prenom", QStringLiteral("Prénom : "));
    edResponsable1Qualite = champ(g, "edResponsable1Qualite", QStringLiteral("Qualité: "));
    edResponsable1Adresse = champ(g, "edResponsable1Adresse", QStringLiteral("Adresse : "));
    edResponsable1Numero = champ(g, "edResponsable1Numero", QStringLiteral("N° : "));
    edResponsable1Boite = champ(g, "edResponsable1Boite", QStringLiteral("Boîte : "));
    edResponsable1CodePostal = champ(g, "edResponsable1CodePostal", QStringLiteral("Code postal : "));
    edResponsable1Localite = champ(g, "edResponsable1Localite", QStringLiteral("Localité : "));
    edResponsable1Pays = champ(g, "edResponsable1Pays", QStringLiteral("Pays: "));
    edResponsable1Courriel = champ(g, "edResponsable1Courriel", QStringLiteral("Courriel : "));
    edResponsable1Telephone1 = champ(g, "edResponsable1Telephone1", QStringLiteral("Téléphone 1 : "));
    edResponsable1Telephone2 = champ(g, "edResponsable1Telephone2", QStringLiteral("Téléphone 2 : "));
    edResponsable1Telephone3 = champ(g, "edResponsable1Telephone3", QStringLiteral("Téléphone 3 : "));
    CmbResponsable1SMS = new QComboBox(g->parentWidget());
    CmbResponsable1SMS->setObjectName(QStringLiteral("CmbResponsable1SMS"));
    // The combo has a line edit only once it is editable; the editingFinished connection further
    // down depends on it.
    CmbResponsable1SMS->setEditable(true);
    LieAColonne(CmbResponsable1SMS, QStringLiteral("ADRESSE"), QStringLiteral("TEL_SMS"));
    // The label opens a new row, and the combo must then use rowCount() - 1 to join it. Here the
    // 13 fields fill rows 1 to 13, so the label goes to row 14, rowCount() becomes 15 and the
    // combo goes to row 14 as well.
    g->addWidget(new QLabel(QStringLiteral("SMS envoyé sur:"), g->parentWidget()), g->rowCount(), 0);
    g->addWidget(CmbResponsable1SMS, g->rowCount() - 1, 1);

    g = page(Notebook, "Responsable2");
    edResponsable2Nom = champ(g, "edResponsable2Nom", QStringLiteral("Nom : "));
    edResponsable2Prenom = champ(g, "edResponsable2Prenom", QStringLiteral("Prénom : "));
    edResponsable2Qualite = champ(g, "edResponsable2Qualite", QStringLiteral("Qualité: "));
    edResponsable2Adresse = champ(g, "edResponsable2Adresse", QStringLiteral("Adresse : "));
    edResponsable2Numero = champ(g, "edResponsable2Numero", QStringLiteral("N° : "));
    edResponsable2Boite = champ(g, "edResponsable2Boite", QStringLiteral("Boîte : "));
    edResponsable2CodePostal = champ(g, "edResponsable2CodePostal", QStringLiteral("Code postal : "));
    edResponsable2Localite = champ(g, "edResponsable2Localite", QStringLiteral("Localité : "));
    edResponsable2Pays = champ(g, "edResponsable2Pays", QStringLiteral("Pays: "));
    cbResponsableCopieCourrier = new QCheckBox(QStringLiteral("Copie du courrier"), g->parentWidget());
    cbResponsableCopieCourrier->setObjectName(QStringLiteral("cbResponsableCopieCourrier"));
    // The box carries its own caption, so column 0 stays empty; champ then continues on the row
    // below.
    g->addWidget(cbResponsableCopieCourrier, g->rowCount(), 1);
    edResponsable2Courriel = champ(g, "edResponsable2Courriel", QStringLiteral("Courriel : "));
    edResponsable2Telephone1 = champ(g, "edResponsable2Telephone1", QStringLiteral("Téléphone 1 : "));
    edResponsable2Telephone2 = champ(g, "edResponsable2Telephone2", QStringLiteral("Téléphone 2 : "));
    edResponsable2Telephone3 = champ(g, "edResponsable2Telephone3", QStringLiteral("Téléphone 3 : "));
    for (TQuioEdit *e : {edResponsable2Telephone1, edResponsable2Telephone2, edResponsable2Telephone3})
        e->SetEditable(true);
    // Within this loop champ is the field and hides the lambda of the same name, which is used
    // again for the next page. Table and column names are plain text, so the compiler does not
    // notice a renamed column.
    for (auto [champ, table, colonne] : std::initializer_list<std::tuple<TQuioEdit *, const char *, const char *>>{
             {edEleveNom, "ELEVES", "NOM"},
             {edElevePrenom, "ELEVES", "PRENOM"},
             {edEleveGSM, "ELEVES", "TELEPHONE"},
             {edEleveNiss, "ELEVES", "NISS"},
             {edEleveLieuNaissance, "ELEVES", "LIEU_NAISSANCE"},
             {edEleveCourriel, "INFO_ELEVE", "MAIL_ELEVE"},
             {edResponsable2Telephone1, "ADRESSE", "RESPONSABLE2_TELEPHONE1"},
             {edResponsable2Telephone2, "ADRESSE", "RESPONSABLE2_TELEPHONE2"},
             {edResponsable2Telephone3, "ADRESSE", "RESPONSABLE2_TELEPHONE3"}})
        LieAColonne(champ->Edit(), QLatin1String(table), QLatin1String(colonne));
    // Not editable, unlike the first person's combo: its index is what counts, 0 for no number and
    // 1 to 3 for the three telephones. ShowEleve fills it in that order and SaveResponsable2 reads
    // it back.
    cmbResponsable2SMS = new QComboBox(g->parentWidget());
    cmbResponsable2SMS->setObjectName(QStringLiteral("cmbResponsable2SMS"));
    g->addWidget(new QLabel(QStringLiteral("SMS envoyé sur:"), g->parentWidget()), g->rowCount(), 0);
    g->addWidget(cmbResponsable2SMS, g->rowCount() - 1, 1);

    g = page(Notebook, "EtudesEnCours");
    lblClasse = new QLabel(QStringLiteral("Classe"), g->parentWidget());
    lblClasse->setObjectName(QStringLiteral("lblClasse"));
    // Takes the free row 0 across both columns; rowCount() stays 1, so the first field still goes
    // to row 1.
    g->addWidget(lblClasse, 0, 0, 1, 2);
    edReligion = champ(g, "edReligion", QStringLiteral("Choix Philsophique : "));
    edLangue1 = champ(g, "edLangue1", QStringLiteral("Langue 1 : "));
    edLangue2 = champ(g, "edLangue2", QStringLiteral("Langue 2 : "));
    edLangue3 = champ(g, "edLangue3", QStringLiteral("Langue 3 : "));
    edDateInscription = champ(g, "edDateInscription", QStringLiteral("Date d'inscription : "));
    edDateSortie = champ(g, "edDateSortie", QStringLiteral("Date de sortie : "));
    edInterneExterne = champ(g, "edInterneExterne", QStringLiteral("Interne - Externe : "));
    // A second stack inside the page. ShowEleve fills the fields of its pages whichever one is
    // visible, then chooses the page from the kind of teaching.
    NotebookEtudes = new QStackedWidget(g->parentWidget());
    NotebookEtudes->setObjectName(QStringLiteral("NotebookEtudes"));
    g->addWidget(NotebookEtudes, g->rowCount(), 0, 1, 2);
    QGridLayout *o = page(NotebookEtudes, "EnseignementOrdinaire");
    edAnnee = champ(o, "edAnnee", QStringLiteral("Année : "));
    edOption = champ(o, "edOption", QStringLiteral("Option : "));
    edCodeClasse = champ(o, "edCodeClasse", QStringLiteral("ANFOFI : "));
    edCodeGrille = champ(o, "edCodeGrille", QStringLiteral("Code Grille:"));
    edSousClasse = champ(o, "edSousClasse", QStringLiteral("Sous-Classe : "));
    edCodeOBG = champ(o, "edCodeOBG", QStringLiteral("Code OBG : "));
    edImplantation = champ(o, "edImplantation", QStringLiteral("Implantation : "));
    // The returned grid is ignored because the page has no fields, but the page must exist:
    // ShowEleve selects it by name, and without it the previous pupil's page would stay in view.
    page(NotebookEtudes, "EnseignementEnAlternance");
    QGridLayout *s = page(NotebookEtudes, "EnseignementSpecialiseSecondaire");
    edTypeSpecialiseSecondaire =
        champ(s, "edTypeSpecialiseSecondaire", QStringLiteral("Type d'enseignement:"));
    edForme = champ(s, "edForme", QStringLiteral("Forme : "));
    edPhase = champ(s, "edPhase", QStringLiteral("Phase : "));
    edSecteurProfessionel = champ(s, "edSecteurProfessionel", QStringLiteral("Secteur Professionel : "));
    edGroupeProfessionel = champ(s, "edGroupeProfessionel", QStringLiteral("Groupe  Professionel : "));
    edMetier = champ(s, "edMetier", QStringLiteral("Metier : "));
    QGridLayout *p = page(NotebookEtudes, "EnseignementSpecialisePrimaire");
    edType = champ(p, "edType", QStringLiteral("Type : "));
    edMaturite = champ(p, "edMaturite", QStringLiteral("Maturité : "));
    edImplantationSpecialisePrimaire =
        champ(p, "edImplantationSpecialisePrimaire", QStringLiteral("Implantation : "));
    // Empty as well, and needed for the same reason when the pupil's FORME is "4".
    page(NotebookEtudes, "EnseignementSpecialiseForme4");
    page(Notebook, "Notes");

    // The detail panel on the right.
    panDetail = new QWidget(this);
    panDetail->setObjectName(QStringLiteral("panDetail"));
    panDetail->setFixedWidth(kSigLargeurDetail);
    auto *detail = new QVBoxLayout(panDetail);
    // The caption doubles as the panel's state: ">>" means unfolded. btnSizePanelClick reads it,
    // so changing or translating the text here alone would break the toggle.
    btnSizePanel = new QPushButton(QStringLiteral(">>"), panDetail);
    btnSizePanel->setObjectName(QStringLiteral("btnSizePanel"));
    detail->addWidget(btnSizePanel, 0, Qt::AlignLeft);
    imgPhoto = new QLabel(QStringLiteral("Pas de photo"), panDetail);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    // Must be a fixed size: ShowEleve scales the photo to the label's current size, which would
    // otherwise depend on the layout and on the picture already shown.
    imgPhoto->setFixedSize(108, 144);
    imgPhoto->setAlignment(Qt::AlignCenter);
    imgPhoto->setFrameShape(QFrame::Box);
    detail->addWidget(imgPhoto, 0, Qt::AlignHCenter);
    lblPrenom = new QLabel(panDetail);
    lblPrenom->setObjectName(QStringLiteral("lblPrenom"));
    lblNom = new QLabel(panDetail);
    lblNom->setObjectName(QStringLiteral("lblNom"));
    lblClasseDetail = new QLabel(QStringLiteral("Classe"), panDetail);
    lblClasseDetail->setObjectName(QStringLiteral("lblClasseDetail"));
    for (QLabel *l : {lblPrenom, lblNom, lblClasseDetail}) {
        l->setAlignment(Qt::AlignHCenter);
        detail->addWidget(l);
    }
    detail->addStretch(1);
    corps->addWidget(panDetail);

    connect(btnSizePanel, &QPushButton::clicked, this, &TFrmSignaletique::btnSizePanelClick);
    // Pairs each tab with the object name given to page() above; the two spellings must match for
    // the click to change the page.
    const std::pair<TQuioButtonTab *, const char *> onglets[] = {
        {TabDonneesGenerales, "DonneesGenerales"}, {TabResponsable1, "Responsable1"},
        {TabResponsable2, "Responsable2"},         {TabEtudesEnCours, "EtudesEnCours"},
        {TabNotes, "Notes"}};
    for (const auto &[t, nom] : onglets) {
        // Copied into a QString that the lambda captures by value, since the loop variables are
        // gone when the tab is clicked.
        const QString n = QString::fromLatin1(nom);
        connect(t, &TQuioButtonTab::Clicked, this, [this, n] { MontrePage(n); });
    }
    connect(edEleveGSM, &TQuioEdit::Exited, this, &TFrmSignaletique::edEleveGSMExit);
    connect(edEleveCourriel, &TQuioEdit::Exited, this, &TFrmSignaletique::edEleveCourrielExit);
    connect(edResponsable1Courriel, &TQuioEdit::Exited, this, &TFrmSignaletique::edResponsable1CourrielExit);
    // activated is sent for a user's choice and not for clear() or addItem(), so filling the list
    // does not store a number.
    connect(CmbResponsable1SMS, &QComboBox::activated, this, &TFrmSignaletique::CmbResponsable1SMSClick);
    // Covers a number typed by hand, stored on Enter or when the focus leaves. Choosing from the
    // list and then leaving can call the slot twice with the same text.
    if (QLineEdit *saisie = CmbResponsable1SMS->lineEdit())
        connect(saisie, &QLineEdit::editingFinished, this, &TFrmSignaletique::CmbResponsable1SMSClick);
    // currentIndexChanged also fires when the program changes the list. Without the test, clear()
    // and addItems() in ShowEleve would start a save while the page is still being filled.
    connect(cmbResponsable2SMS, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_chargement)
            cmbResponsable2SMSChange();
    });
    // clicked comes from the user alone, after the box has changed state. setChecked() does not
    // send it, so ShowEleve and the slot itself can set the box without causing a save.
    connect(cbResponsableCopieCourrier, &QCheckBox::clicked, this,
            &TFrmSignaletique::cbResponsableCopieCourrierMouseUp);

    // Done last, because a message handled by customEvent uses the labels and fields built above.
    RegisterMessageReceiver(this);
}

// An empty result means either no code or a country outside the table; SaveResponsable2 uses this
// to recognise a country that the sheet could not show.
QString TFrmSignaletique::LibellePays(const QString &code)
{
    return SigLibelle(kSigPays, code);
}

// Reverse of LibellePays, ignoring case by raising both sides to capitals: "Suisse" becomes
// "SUISSE" and gives "CH". An empty or unlisted name gives an empty code.
QString TFrmSignaletique::CodePays(const QString &libelle)
{
    const QString cherche = libelle.toUpper();
    if (cherche.isEmpty())
        return QString();
    for (const auto &[c, l] : kSigPays)
        if (QString::fromUtf8(l).toUpper() == cherche)
            return QString::fromLatin1(c);
    return QString();
}

QString TFrmSignaletique::LibelleReligion(const QString &code)
{
    return SigLibelle(kSigReligions, code);
}

// Serves the three language fields, which share one table.
QString TFrmSignaletique::LibelleLangue(const QString &code)
{
    return SigLibelle(kSigLangues, code);
}

// Finds the page by object name among the stack's direct children, which keeps the pages of the
// nested stack out of the search. An unknown name leaves the current page in place.
void TFrmSignaletique::MontrePage(const QString &nom)
{
    if (QWidget *p = Notebook->findChild<QWidget *>(nom, Qt::FindDirectChildrenOnly))
        Notebook->setCurrentWidget(p);
    else
        for (int i = 0; i < Notebook->count(); ++i)
            if (Notebook->widget(i)->objectName() == nom)
                Notebook->setCurrentIndex(i);
    // No control keeps the focus once the page changed.
    if (QWidget *f = focusWidget())
        f->clearFocus();
}

// Entry point for the shell's messages. Other custom events, and messages not listed here, go on
// to QWidget.
void TFrmSignaletique::customEvent(QEvent *event)
{
    auto *message = dynamic_cast<TWindowMessage *>(event);
    if (!message) {
        QWidget::customEvent(event);
        return;
    }
    switch (message->Message()) {
    case MSG_ELEVE_SELECTIONNE: {
        TEleve *eleve = message->WParamAs<TEleve>();
        // A repeated selection of the same pupil is ignored, so the fields are not reloaded over
        // what is being typed.
        if (eleve == m_eleve)
            break;
        m_eleve = eleve;
        ShowEleve();
        break;
    }
    case MSG_CLASSE_SELECTIONNEE:
    case MSG_ARBRES_RECONSTRUITS: // the pupils are about to be made anew
    case MSG_ANNEE_CHANGEE:
        // With no pupil the edit slots do nothing, so nothing is written through a pointer about
        // to become invalid. It also makes the next selection differ from m_eleve, so the sheet
        // reloads even for the same pupil.
        m_eleve = nullptr;
        lblClasse->setText(QStringLiteral("Classe"));
        // The school is taken again from the main window on a change of year alone; the other two
        // messages keep the one already held.
        if (message->Message() == MSG_ANNEE_CHANGEE)
            if (TFrmMain *main = TFrmMain::Instance())
                m_ecole = main->Ecole();
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

// Copies the pupil into every page at once, visible or not, so changing tabs needs no reload.
void TFrmSignaletique::ShowEleve()
{
    // Reset before the test, so that a null pupil, or one without a class, does not keep the
    // previous class name.
    lblClasse->setText(QStringLiteral("Classe"));
    if (!m_eleve)
        return;
    // Silences the two SMS combos until the end of the method. An early return added below would
    // leave it set, and choices made in them would no longer be stored.
    m_chargement = true;
    TEleve &e = *m_eleve;
    const tInfoEleve info = e.GetInfo();
    const tAdresseEleve a = e.GetAdresse();
    const tEtudeEleve etude = e.GetEtude();

    edEleveNom->SetText(e.NOM);
    edElevePrenom->SetText(e.PRENOM);
    edMatricule->SetText(MatriculeAffiche(e));
    edEleveNiss->SetText(info.NISS);
    edEleveNationalite->SetText(info.CODE_NATIONALITE);
    edEleveDateNaissance->SetText(SigDate(e.NAISSANCE_DATE));
    edEleveLieuNaissance->SetText(info.LIEU_NAISSANCE);
    edElevePaysNaissance->SetText(info.CODE_PAYS_NAIS);
    edEleveAdresse->SetText(a.ADRESSE);
    edEleveNumero->SetText(a.NUMERO);
    edEleveBoite->SetText(a.NUM_BOITE);
    edEleveCodePostal->SetText(a.CODE_POSTAL);
    edEleveLocalite->SetText(a.LOCALITE);
    // Countries of residence go through the table and show empty when unlisted; nationality and
    // country of birth are shown as raw codes.
    edElevePays->SetText(LibellePays(a.CODE_PAYS));
    edEleveGSM->SetText(info.TELEPHONE);
    edEleveCourriel->SetText(e.GetMailEleve());

    // The families' mail comes from the administration's files under SIEL_MAIL.
    const bool mails = !GlobalParams.SIEL_MAIL;
    edResponsable1Nom->SetText(a.NomDestinataire);
    edResponsable1Prenom->SetText(a.PrenomDestinataire);
    edResponsable1Qualite->SetText(a.QUALITE_RESP);
    // The first responsible person has no address of his own in the record: these are the same
    // members that filled the pupil's page.
    edResponsable1Adresse->SetText(a.ADRESSE);
    edResponsable1Numero->SetText(a.NUMERO);
    edResponsable1Boite->SetText(a.NUM_BOITE);
    edResponsable1CodePostal->SetText(a.CODE_POSTAL);
    edResponsable1Localite->SetText(a.LOCALITE);
    edResponsable1Pays->SetText(LibellePays(a.CODE_PAYS));
    edResponsable1Courriel->SetText(e.GetMail());
    edResponsable1Telephone1->SetText(a.TEL_DOMICILE);
    edResponsable1Telephone2->SetText(a.TEL_BUREAU);
    edResponsable1Telephone3->SetText(a.TELEPHONE3);
    CmbResponsable1SMS->clear();
    // Blank numbers are left out, which is harmless because this combo is stored by its text and
    // not by its position.
    for (const QString &tel : {a.TEL_DOMICILE, a.TEL_BUREAU, a.TELEPHONE3})
        if (!tel.trimmed().isEmpty())
            CmbResponsable1SMS->addItem(tel);
    // Must follow the filling: the first item added to an empty combo becomes current and replaces
    // the text. The stored number may also be one that is not in the list.
    CmbResponsable1SMS->setEditText(a.TEL_SMS);

    edResponsable2Nom->SetText(a.RESPONSABLE2_NOM);
    edResponsable2Prenom->SetText(a.RESPONSABLE2_PRENOM);
    edResponsable2Qualite->SetText(a.RESPONSABLE2_QUALITE);
    edResponsable2Adresse->SetText(a.RESPONSABLE2_ADRESSE);
    edResponsable2Numero->SetText(a.RESPONSABLE2_NUMERO);
    edResponsable2Boite->SetText(a.RESPONSABLE2_NUM_BOITE);
    edResponsable2CodePostal->SetText(a.RESPONSABLE2_CODE_POSTAL);
    edResponsable2Localite->SetText(a.RESPONSABLE2_LOCALITE);
    edResponsable2Pays->SetText(LibellePays(a.RESPONSABLE2_CODE_PAYS));
    cbResponsableCopieCourrier->setChecked(a.FLG_RESPONSABLE2_COURRIER == 1);
    edResponsable2Courriel->SetText(a.RESPONSABLE2_MAIL);
    edResponsable2Telephone1->SetText(a.RESPONSABLE2_TELEPHONE1);
    edResponsable2Telephone2->SetText(a.RESPONSABLE2_TELEPHONE2);
    edResponsable2Telephone3->SetText(a.RESPONSABLE2_TELEPHONE3);
    // Set again for each pupil, so a changed SIEL_MAIL takes effect at the next selection. The
    // pupil's own mail is not concerned and stays editable.
    for (TQuioEdit *mail : {edResponsable1Courriel, edResponsable2Courriel}) {
        mail->SetEditable(mails);
        mail->SetShowEditable(mails);
    }
    cmbResponsable2SMS->clear();
    // Blank numbers are kept here, because the position tells which telephone is meant; skipping
    // an empty first number would turn the second into number 1.
    cmbResponsable2SMS->addItems(
        {QString(), a.RESPONSABLE2_TELEPHONE1, a.RESPONSABLE2_TELEPHONE2, a.RESPONSABLE2_TELEPHONE3});
    // findText gives -1 for a number no longer among the three, and qMax turns that into 0, the
    // blank entry. With telephones A, B and C, a stored B selects index 2. If two are equal, the
    // first is selected.
    cmbResponsable2SMS->setCurrentIndex(qMax(0, cmbResponsable2SMS->findText(e.GetTelSmsResponsable2())));

    if (e.Classe)
        lblClasse->setText(QStringLiteral("Classe : ") + e.Classe->GetLibelle());
    edReligion->SetText(LibelleReligion(etude.CODE_RELIGION));
    edLangue1->SetText(LibelleLangue(etude.CODE_LANGUE));
    edLangue2->SetText(LibelleLangue(etude.CODE_LANGUE_2));
    edLangue3->SetText(LibelleLangue(etude.CODE_LANGUE_3));
    edDateInscription->SetText(SigDate(etude.INSCRIPTION_DATE));
    edDateSortie->SetText(SigDate(etude.DATE_SORTIE));
    // Any code other than "E" or "I" leaves the field empty.
    edInterneExterne->SetText(etude.CODE_INTEXT == QLatin1String("E")   ? QStringLiteral("Externe")
                              : etude.CODE_INTEXT == QLatin1String("I") ? QStringLiteral("Interne")
                                                                        : QString());
    edAnnee->SetText(e.Classe ? OrdinalYearLabel(e.Classe->Niveau) + QStringLiteral(" année ") +
                                    e.Classe->GetLibelleType()
                              : QString());
    edOption->SetText(e.GetLibelleOfficielGrille());
    edCodeClasse->SetText(etude.CLASSE_CODE);
    edCodeGrille->SetText(etude.GRILLE_CODE);
    edSousClasse->SetText(etude.SOUS_CLASSE);
    edCodeOBG->SetText(etude.CODE_OPTION_GRP);
    edImplantation->SetText(etude.CODE_IMPLANTATION);
    // TYPE and CODE_IMPLANTATION each feed two fields on different pages, of which at most one
    // page is visible.
    edTypeSpecialiseSecondaire->SetText(etude.TYPE);
    edForme->SetText(etude.FORME);
    edPhase->SetText(etude.Phase);
    edType->SetText(etude.TYPE);
    edMaturite->SetText(etude.MATURITE);
    edImplantationSpecialisePrimaire->SetText(etude.CODE_IMPLANTATION);
    // Chooses the studies page. Unless the source is exactly "Siel (spécialisé)",
    // TYPE_ENSEIGNEMENT alone decides. For that source FlgFondamental is tested first, so FORME
    // counts only when it is false: "4" gives the Forme4 page, and "3" or an empty value the
    // secondary one.
    QString pageEtudes;
    if (GlobalParams.SRCINFELEV != QStringLiteral("Siel (spécialisé)"))
        pageEtudes = etude.TYPE_ENSEIGNEMENT == 5 ? QStringLiteral("EnseignementEnAlternance")
                                                  : QStringLiteral("EnseignementOrdinaire");
    else if (etude.FlgFondamental)
        pageEtudes = QStringLiteral("EnseignementSpecialisePrimaire");
    else
        pageEtudes = etude.FORME == QLatin1String("4") ? QStringLiteral("EnseignementSpecialiseForme4")
                                                       : QStringLiteral("EnseignementSpecialiseSecondaire");
    // The names built above must match those given to page(); with no match the stack would stay
    // on the previous pupil's page.
    for (int i = 0; i < NotebookEtudes->count(); ++i)
        if (NotebookEtudes->widget(i)->objectName() == pageEtudes)
            NotebookEtudes->setCurrentIndex(i);

    QImage photo;
    if (e.GetPhoto(photo)) {
        // Drawn at the label's own size, 108 × 144, so the pixmap fills it exactly.
        QImage dessin(imgPhoto->size(), QImage::Format_RGB32);
        StretchBitmap(photo, dessin, false);
        imgPhoto->setPixmap(QPixmap::fromImage(dessin));
    } else {
        imgPhoto->clear();
        imgPhoto->setText(QStringLiteral("Pas de photo"));
    }
    lblPrenom->setText(e.PRENOM);
    lblNom->setText(e.GetNomMajuscule());
    lblClasseDetail->setText(e.Classe ? QStringLiteral("Classe : ") + e.Classe->GetLibelle()
                                      : QStringLiteral("Classe"));
    // From here a change in either SMS combo counts as the user's and is stored.
    m_chargement = false;
}

// Folds or unfolds the detail panel, 182 pixels wide or 30. The photo and labels are hidden when
// folded, since the photo alone has a fixed width of 108.
void TFrmSignaletique::btnSizePanelClick()
{
    const bool etendu = btnSizePanel->text() == QLatin1String(">>");
    panDetail->setFixedWidth(etendu ? 30 : kSigLargeurDetail);
    btnSizePanel->setText(etendu ? QStringLiteral("<<") : QStringLiteral(">>"));
    for (QWidget *w : {static_cast<QWidget *>(imgPhoto), static_cast<QWidget *>(lblPrenom),
                       static_cast<QWidget *>(lblNom), static_cast<QWidget *>(lblClasseDetail)})
        w->setVisible(!etendu);
}

// The model shows its own box on a failed write; the sheet stays as typed.
void TFrmSignaletique::edEleveGSMExit()
{
    if (!m_eleve)
        return;
    try {
        // The setter takes the five values together, so the four read-only fields are passed back
        // as shown along with the edited GSM.
        m_eleve->SetIdentite(edEleveNom->Text(), edElevePrenom->Text(), edEleveGSM->Text(), edEleveNiss->Text(),
                             edEleveLieuNaissance->Text());
    } catch (const Exception &) {
    }
}

void TFrmSignaletique::edEleveCourrielExit()
{
    if (!m_eleve)
        return;
    try {
        m_eleve->SetMailEleve(edEleveCourriel->Text());
    } catch (const Exception &) {
    }
}

// The field is editable only when SIEL_MAIL is off, as set by ShowEleve.
void TFrmSignaletique::edResponsable1CourrielExit()
{
    if (!m_eleve)
        return;
    try {
        m_eleve->SetMailIfNoSielMail(edResponsable1Courriel->Text());
    } catch (const Exception &) {
    }
}

void TFrmSignaletique::CmbResponsable1SMSClick()
{
    // The loading test matters as much as the null test: while ShowEleve refills the list, the
    // text is not the user's choice.
    if (!m_eleve || m_chargement)
        return;
    try {
        m_eleve->SetTelSms(CmbResponsable1SMS->currentText());
    } catch (const Exception &) {
    }
}

// The chosen number is kept as flags beside the three telephones, so the second person's whole
// record is saved. The constructor's lambda has already ruled out changes made while loading.
void TFrmSignaletique::cmbResponsable2SMSChange()
{
    if (m_eleve)
        SaveResponsable2();
}

// Accepts the click only if street, number, postal code and locality are filled; the box number
// and the country are not required. Otherwise the box is unticked again and nothing is saved.
void TFrmSignaletique::cbResponsableCopieCourrierMouseUp()
{
    if (!m_eleve)
        return;
    const bool complete = !edResponsable2Adresse->Text().isEmpty() && !edResponsable2Numero->Text().isEmpty() &&
                          !edResponsable2CodePostal->Text().isEmpty() &&
                          !edResponsable2Localite->Text().isEmpty();
    if (complete) {
        m_avertissementAdresse = false;
        SaveResponsable2();
        return;
    }
    cbResponsableCopieCourrier->setChecked(false);
    // Warns once: further clicks on an incomplete address untick the box silently until a save, or
    // a click with a complete address, arms the warning again.
    if (!m_avertissementAdresse)
        ShowWarning(QStringLiteral("L'adresse du 2e responsable est incomplète."));
    m_avertissementAdresse = true;
}

// Lays the sheet's fields over a copy of the stored address and writes it in one call. The address
// shared by the pupil and the first person is carried through unchanged.
void TFrmSignaletique::SaveResponsable2()
{
    if (!m_eleve)
        return;
    // Starts from the stored record: the civility, which the sheet does not
    // show, and a country outside its table stay as recorded.
    tAdresseEleve a = m_eleve->GetAdresse();
    a.RESPONSABLE2_NOM = edResponsable2Nom->Text();
    a.RESPONSABLE2_PRENOM = edResponsable2Prenom->Text();
    a.RESPONSABLE2_QUALITE = edResponsable2Qualite->Text();
    a.RESPONSABLE2_MAIL = edResponsable2Courriel->Text();
    // The flag follows the trimmed text, so a mail made of spaces counts as none, although the
    // text itself is stored as typed.
    a.FLG_RESPONSABLE2_MAIL = a.RESPONSABLE2_MAIL.trimmed().isEmpty() ? 0 : 1;
    a.RESPONSABLE2_ADRESSE = edResponsable2Adresse->Text();
    a.RESPONSABLE2_NUMERO = edResponsable2Numero->Text();
    a.RESPONSABLE2_NUM_BOITE = edResponsable2Boite->Text();
    a.RESPONSABLE2_CODE_POSTAL = edResponsable2CodePostal->Text();
    a.RESPONSABLE2_LOCALITE = edResponsable2Localite->Text();
    // Three cases: a listed country such as "FRANCE" stores "FR"; an empty field over an unlisted
    // stored code keeps that code, since the sheet could not show it; an empty field over a listed
    // code clears it.
    const QString code = CodePays(edResponsable2Pays->Text());
    if (!code.isEmpty() || !LibellePays(a.RESPONSABLE2_CODE_PAYS).isEmpty())
        a.RESPONSABLE2_CODE_PAYS = code;
    a.FLG_RESPONSABLE2_COURRIER = cbResponsableCopieCourrier->isChecked() ? 1 : 0;
    a.RESPONSABLE2_TELEPHONE1 = edResponsable2Telephone1->Text();
    a.RESPONSABLE2_TELEPHONE2 = edResponsable2Telephone2->Text();
    a.RESPONSABLE2_TELEPHONE3 = edResponsable2Telephone3->Text();
    // At most one flag is set: index 2 gives 0, 1, 0. The blank entry, or no selection (-1),
    // clears all three.
    const int choix = cmbResponsable2SMS->currentIndex();
    a.FLG_RESPONSABLE2_SMS_TEL1 = choix == 1 ? 1 : 0;
    a.FLG_RESPONSABLE2_SMS_TEL2 = choix == 2 ? 1 : 0;
    a.FLG_RESPONSABLE2_SMS_TEL3 = choix == 3 ? 1 : 0;
    try {
        m_eleve->SetResponsable2(a);
    } catch (const Exception &) {
        // Leaves before the line below, so a failed write does not arm the address warning again.
        return;
    }
    m_avertissementAdresse = false;
}

// Returns true once the sheet is docked and shown; false when PRJ_SIGNAL is off, when no pupil is
// selected, or when the docked form turns out to be of another type.
bool DockSignaletique(TFrmMain &main)
{
    if (!GlobalParams.PRJ_SIGNAL || !main.EleveSelectionne())
        return false;
    main.DockModuleForm([](QWidget *parent) { return new TFrmSignaletique(parent); }, 0);
    // The form is fetched back from the main window, and qobject_cast gives null if another form,
    // or none, is docked there.
    auto *form = qobject_cast<TFrmSignaletique *>(main.DockedForm());
    if (!form)
        return false;
    form->SetEcole(main.Ecole());
    form->show();
    // The form began to receive messages when it was built, after the pupil had been selected, so
    // the selection must be sent again to fill it. It comes after SetEcole so that the school is
    // in place when the pupil arrives.
    main.ReplaySelection();
    return true;
}
