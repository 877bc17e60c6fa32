/*
 * Runs a wizard that edits external jury members, assigns them and teachers to course grids, and
 * can end by printing the jury composition. SetEcole builds the window's own year object and fills
 * the member and teacher lists; FormShow then needs that year to fill the grid tree and the print
 * list. Rows and combo entries carry raw addresses of objects the year gives out, so it must
 * outlive them. Clicks go to helper functions that change the model, and the lists follow when
 * these succeed. m_remplit is raised while code fills widgets, so that the guarded signal handlers
 * react to the user alone. The wizard's current route records whether to print.
 */
#include "internships/ui/Frm_JuryExterieur.h"

#include "core/ConstantLists.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/base/DateRoutines.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "internships/Class_Jurys.h"
#include "model/school/Class_ProfesseursEffectifs.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "platform/report/ReportEngine.h"
#include "platform/ui/WizardPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The route names double as the print answer: the two radio buttons select one, and
// wmWizard1Finish compares the current route with this one to decide whether to build the report.
const QString kRouteAvec = QStringLiteral("RouteAvecImpression");
const QString kRouteSans = QStringLiteral("RouteSansImpression");
// The grid of a node of TreeNT1 and of a line of lstClasse; the class stays
// in the node's own data for the tree filters.
constexpr int kRoleGrille = Qt::UserRole + 50;
// Default role for Objet and SetObjet. It holds a TJury in ListView1 and a TJuryClasse in
// lstJuryAffecte; the grids need their own role because a TreeNT1 node carries its class as well.
constexpr int kRoleObjet = Qt::UserRole;

// Hands back the pointer it was given, so a widget can be created, named and stored in its field
// in one expression.
template <typename T>
T *Nomme(T *w, const char *nom)
{
    w->setObjectName(QLatin1String(nom));
    return w;
}

// Reads back an address stored by SetObjet. The type is not checked, so T must be the type that
// was stored under that role. A null item, or a role that was never set, gives nullptr, because an
// invalid QVariant converts to 0.
template <typename T>
T *Objet(const QTreeWidgetItem *item, int role = kRoleObjet)
{
    return item ? reinterpret_cast<T *>(item->data(0, role).value<quintptr>()) : nullptr;
}

// Stores the bare address as an integer. The item does not own the object and is not told when it
// goes, so rows must be cleared before the objects they point to are destroyed.
template <typename T>
void SetObjet(QTreeWidgetItem *item, T *objet, int role = kRoleObjet)
{
    item->setData(0, role, QVariant::fromValue(reinterpret_cast<quintptr>(objet)));
}

// Surname first, so lists sorted on this text are ordered by surname and then by first name. The
// space is added even when one part is empty.
QString NomPrenom(const QString &nom, const QString &prenom)
{
    return nom + QLatin1Char(' ') + prenom;
}

// Letterhead shared by both report pages. The bracketed names are placeholders and stay unresolved
// here.
TLetterhead EnteteJury()
{
    TLetterhead entete;
    entete.Nom = QStringLiteral("[NomEcoleOfficiel]");
    entete.Adresse = QStringLiteral("[AdresseEcole]");
    entete.Localite = QStringLiteral("[CPEcole] [LocaliteEcole]");
    entete.Fase = QStringLiteral("FASE [NumFase]");
    entete.Logo = false;
    return entete;
}

// Shared by both page models. The placeholders are left as text; PrepareImpression hands each page
// its own variables after the report is created.
const QString kSousTitreJury =
    QStringLiteral("[AnneeEtudeLettre] année de l'enseignement [TypeEnseignement] : [Orientation]");

// The teachers' page: the grid's root, then a row a teacher.
QByteArray ModeleProfesseurs(int numero)
{
    // The number becomes a suffix of the data set names, so that several pages can sit in one
    // composite report: page 2 reads MasterDataSet2 and DetailDataSet2. It must be the number
    // given to TRapportListe::CreateNumbered for the same page.
    const QString n = QString::number(numero);
    TDocumentLayout d(QStringLiteral("RepDetailAbsences"), kTitreCompositionJury);
    d.List(EnteteJury(), QStringLiteral("Année scolaire [AnneeScolaire]"));
    d.Subtitle(kSousTitreJury);
    // Two levels: the master set is the root node that PrepareImpression adds for a teachers'
    // page, and the detail set is the rows below it. The column fields must match the field names
    // carried by those rows.
    d.Table(QStringLiteral("MasterDataSet") + n, QStringLiteral("Membres du personnel enseignant"),
            QStringLiteral("DetailDataSet") + n,
            {{QString(), QStringLiteral("[NumProf]"), 10},
             {QStringLiteral("Nom et prénom"), QStringLiteral("[NomProfesseur]"), 70},
             {QStringLiteral("Cours enseignés"), QStringLiteral("[CoursProf]"), 100}},
            7);
    return SchoolOrBuiltInTemplate(QStringLiteral("RepDetailAbsences"), d.Json());
}

// The outside members' page: a row a member, then the president and the date.
QByteArray ModeleExterieurs(int numero)
{
    const QString n = QString::number(numero);
    TDocumentLayout d(QStringLiteral("RepDetailAbsencesPart2"), kTitreCompositionJury);
    d.List(EnteteJury(), QStringLiteral("Année scolaire [AnneeScolaire]"));
    d.Subtitle(kSousTitreJury);
    // One level here: the group arguments are empty and the rows come from the master set, because
    // PrepareImpression adds the outside members directly at the top of the tree. Giving them a
    // root node would require the two-level form used for teachers.
    d.Table(QString(), QString(), QStringLiteral("MasterDataSet") + n,
            {{QString(), QStringLiteral("[NumJury]"), 10},
             {QStringLiteral("Membres extérieurs"), QStringLiteral("[NomJury]"), 70},
             {QStringLiteral("Qualité"), QStringLiteral("[Qualite]"), 100}},
            7);
    // The list layout has one subtitle and no signature block: the
    // president and the date close the table.
    d.Summary({QStringLiteral("[SexePresident] du jury : [PrenomPresident] [NomPresident]"),
               QStringLiteral("[DateDocument]")});
    return SchoolOrBuiltInTemplate(QStringLiteral("RepDetailAbsencesPart2"), d.Json());
}

} // namespace

// Builds the pages in order, then the routes, which need the page names, and connects the signals
// last, so that filling and ticking widgets during construction runs no handler. No year is known
// yet; the data comes later from SetEcole and FormShow.
TFrmJuryExterieur::TFrmJuryExterieur(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmJuryExterieur"));
    setWindowTitle(QStringLiteral("Gestionnaire des membres de jury"));
    resize(900, 640);
    auto *principal = new QVBoxLayout(this);
    wmWizard1 = Nomme(new TWizardPages(this), "wmWizard1");
    principal->addWidget(wmWizard1);

    // --- outside members
    wpJuryExterieur =
        wmWizard1->AddPage(QStringLiteral("wpJuryExterieur"),
                           QStringLiteral("Edition de la liste des membres du jury extérieur"),
                           QStringLiteral("Introduisez les informations relatives aux membres du jury extérieurs à "
                                          "l'établissement scolaire."));
    {
        auto *l = new QHBoxLayout(wpJuryExterieur);
        auto *onglets = new QTabWidget(wpJuryExterieur);
        auto *detail = new QWidget(onglets);
        auto *f = new QFormLayout(detail);
        cmbTitre = Nomme(new QComboBox(detail), "cmbTitre");
        // The position in this list is what gets stored: BitBtn1Click saves the current index as
        // the title and ListView1Click uses TITRE as an index. Reordering the entries would change
        // the title of existing members.
        cmbTitre->addItems(CivilitesJury());
        edtNom = Nomme(new QLineEdit(detail), "edtNom");
        edtPrenom = Nomme(new QLineEdit(detail), "edtPrenom");
        edtAdresse = Nomme(new QLineEdit(detail), "edtAdresse");
        edtCodePostal = Nomme(new QLineEdit(detail), "edtCodePostal");
        edtLocalite = Nomme(new QLineEdit(detail), "edtLocalite");
        edtQualite = Nomme(new QLineEdit(detail), "edtQualite");
        // The limit holds for typed text and also for text set by ListView1Click, which QLineEdit
        // cuts at 250 characters.
        edtQualite->setMaxLength(250);
        edtPays = Nomme(new QLineEdit(detail), "edtPays");
        f->addRow(QStringLiteral("Titre:"), cmbTitre);
        f->addRow(QStringLiteral("Nom:"), edtNom);
        f->addRow(QStringLiteral("Prénom:"), edtPrenom);
        f->addRow(QStringLiteral("Adresse:"), edtAdresse);
        f->addRow(QStringLiteral("Code Postal:"), edtCodePostal);
        f->addRow(QStringLiteral("Localité:"), edtLocalite);
        f->addRow(QStringLiteral("Qualité:"), edtQualite);
        f->addRow(QStringLiteral("Pays:"), edtPays);
        auto *boutons = new QHBoxLayout;
        BitBtn2 = Nomme(new QPushButton(QStringLiteral("&Nouveau"), detail), "BitBtn2");
        BitBtn1 = Nomme(new QPushButton(QStringLiteral("Valider"), detail), "BitBtn1");
        boutons->addWidget(BitBtn2);
        boutons->addWidget(BitBtn1);
        f->addRow(boutons);
        onglets->addTab(detail, QStringLiteral("Détail"));
        l->addWidget(onglets, 1);
        auto *groupe = new QGroupBox(QStringLiteral("Liste des membres de jury extérieur"), wpJuryExterieur);
        auto *lg = new QVBoxLayout(groupe);
        ListView1 = Nomme(new QTreeWidget(groupe), "ListView1");
        ListView1->setHeaderHidden(true);
        ListView1->setRootIsDecorated(false);
        lg->addWidget(ListView1);
        l->addWidget(groupe, 1);
    }

    // --- a grid's jury
    wpAttributionJuryGrille = wmWizard1->AddPage(
        QStringLiteral("wpAttributionJuryGrille"), QStringLiteral("Attribution des membres du jury aux grilles de cours"),
        QStringLiteral("Composez la liste des membres du jury pour chaque grille de cours."));
    {
        auto *l = new QHBoxLayout(wpAttributionJuryGrille);
        auto *groupeGrilles = new QGroupBox(QStringLiteral("Liste des grilles"), wpAttributionJuryGrille);
        auto *lg = new QVBoxLayout(groupeGrilles);
        TreeNT1 = Nomme(new QTreeWidget(groupeGrilles), "TreeNT1");
        TreeNT1->setHeaderHidden(true);
        lg->addWidget(TreeNT1);
        l->addWidget(groupeGrilles, 1);

        auto *droite = new QVBoxLayout;
        pgMembres = Nomme(new QTabWidget(wpAttributionJuryGrille), "pgMembres");
        auto *exterieurs = new QWidget(pgMembres);
        auto *fe = new QFormLayout(exterieurs);
        cmbJury = Nomme(new QComboBox(exterieurs), "cmbJury");
        BitBtn5 = Nomme(new QPushButton(QStringLiteral("Ajouter"), exterieurs), "BitBtn5");
        fe->addRow(QStringLiteral("Membre extérieur:"), cmbJury);
        fe->addRow(BitBtn5);
        pgMembres->addTab(exterieurs, QStringLiteral("Liste des membres extérieurs"));
        auto *profs = new QWidget(pgMembres);
        auto *fp = new QFormLayout(profs);
        cmbProfs = Nomme(new QComboBox(profs), "cmbProfs");
        ccbListeCours = Nomme(new QListWidget(profs), "ccbListeCours");
        btnCoursTout = Nomme(new QPushButton(QStringLiteral("&Sélectionner tout"), profs), "btnCoursTout");
        btnCoursRien = Nomme(new QPushButton(QStringLiteral("&Ne rien sélectionner"), profs), "btnCoursRien");
        BitBtn6 = Nomme(new QPushButton(QStringLiteral("Ajouter"), profs), "BitBtn6");
        fp->addRow(QStringLiteral("Professeur:"), cmbProfs);
        fp->addRow(QStringLiteral("Cours enseignés:"), ccbListeCours);
        auto *bc = new QHBoxLayout;
        bc->addWidget(btnCoursTout);
        bc->addWidget(btnCoursRien);
        fp->addRow(bc);
        fp->addRow(BitBtn6);
        pgMembres->addTab(profs, QStringLiteral("Liste des professeur"));
        droite->addWidget(pgMembres);

        lblJuryAffecte = Nomme(new QLabel(QStringLiteral("Jury affecté à la grille"), wpAttributionJuryGrille),
                               "lblJuryAffecte");
        droite->addWidget(lblJuryAffecte);
        lstJuryAffecte = Nomme(new QTreeWidget(wpAttributionJuryGrille), "lstJuryAffecte");
        lstJuryAffecte->setRootIsDecorated(false);
        // The order of the columns must match the texts built in AjouteLigneListe. Column 0 also
        // carries the check box that removes a row.
        lstJuryAffecte->setHeaderLabels({QStringLiteral("Nom - Prénom"), QStringLiteral("Membre"),
                                         QStringLiteral("Qualité ou Cours enseignés"), QStringLiteral("SC")});
        droite->addWidget(lstJuryAffecte, 1);
        auto *ls = new QHBoxLayout;
        lblSousClasse = Nomme(new QLabel(QStringLiteral("Sous Classe : "), wpAttributionJuryGrille), "lblSousClasse");
        cmbSousClasse = Nomme(new QComboBox(wpAttributionJuryGrille), "cmbSousClasse");
        ls->addWidget(lblSousClasse);
        ls->addWidget(cmbSousClasse);
        ls->addStretch();
        cbApprobation = Nomme(new QCheckBox(QStringLiteral("Le jury a été approuvé le:"), wpAttributionJuryGrille),
                              "cbApprobation");
        dtDateApprobation = Nomme(new QDateEdit(wpAttributionJuryGrille), "dtDateApprobation");
        dtDateApprobation->setCalendarPopup(true);
        ls->addWidget(cbApprobation);
        ls->addWidget(dtDateApprobation);
        droite->addLayout(ls);
        l->addLayout(droite, 2);
        // No action of the window shows them: the approval is kept for the
        // procès-verbal, not asked of the user for now.
        cbApprobation->hide();
        dtDateApprobation->hide();
    }

    // --- print or not
    wpChoixImpression = wmWizard1->AddPage(QStringLiteral("wpChoixImpression"),
                                           QStringLiteral("Impression de la composition du jury"),
                                           QStringLiteral("Confirmation de l'impression."));
    {
        auto *l = new QVBoxLayout(wpChoixImpression);
        l->addWidget(new QLabel(
            QStringLiteral("Souhaitez-vous imprimer le document de composition du jury de qualification ?"),
            wpChoixImpression));
        cbImprimerDocumentOui = Nomme(new QRadioButton(QStringLiteral("Oui"), wpChoixImpression), "cbImprimerDocumentOui");
        cbImprimerDocumentNon = Nomme(new QRadioButton(QStringLiteral("Non"), wpChoixImpression), "cbImprimerDocumentNon");
        l->addWidget(cbImprimerDocumentOui);
        l->addWidget(cbImprimerDocumentNon);
        l->addStretch();
        // Next stays disabled until Oui or Non is clicked; neither is preselected, so the user has
        // to answer.
        wpChoixImpression->NextEnabled = false;
    }

    wpSelectionGrille = wmWizard1->AddPage(QStringLiteral("wpSelectionGrille"),
                                           QStringLiteral("Choix des grilles à imprimer"), QString());
    {
        auto *l = new QVBoxLayout(wpSelectionGrille);
        lstClasse = Nomme(new QTreeWidget(wpSelectionGrille), "lstClasse");
        lstClasse->setRootIsDecorated(false);
        // FormShow fills the rows in this column order, and the tick of column 0 marks a grid for
        // printing.
        lstClasse->setHeaderLabels({QStringLiteral("Code Classe"), QStringLiteral("Code Grille"),
                                    QStringLiteral("Grille"), QStringLiteral("Niveau")});
        l->addWidget(lstClasse, 1);
        auto *b = new QHBoxLayout;
        btnSelectAll = Nomme(new QPushButton(QStringLiteral("Tous sélectionner"), wpSelectionGrille), "btnSelectAll");
        btnSelectNone =
            Nomme(new QPushButton(QStringLiteral("Ne rien sélectionner"), wpSelectionGrille), "btnSelectNone");
        b->addWidget(btnSelectAll);
        b->addWidget(btnSelectNone);
        b->addStretch();
        l->addLayout(b);
        // Opened by lstClasseChange as soon as one grid is ticked, so the printing route cannot be
        // followed forward with nothing to print.
        wpSelectionGrille->NextEnabled = false;
    }

    wpSelectionPresident = wmWizard1->AddPage(
        QStringLiteral("wpSelectionPresident"), QStringLiteral("Authentification des documents"),
        QStringLiteral("Veuillez indiquer les dates et les personnes authentifiant les documents"));
    {
        auto *l = new QVBoxLayout(wpSelectionPresident);
        auto *datation = new QGroupBox(QStringLiteral("Datation"), wpSelectionPresident);
        auto *ld = new QHBoxLayout(datation);
        cbDocumentDateAu =
            Nomme(new QCheckBox(QStringLiteral("Les documents seront datés au:"), datation), "cbDocumentDateAu");
        cbDocumentDateAu->setChecked(true);
        dtDocument = Nomme(new QDateEdit(datation), "dtDocument");
        dtDocument->setCalendarPopup(true);
        ld->addWidget(cbDocumentDateAu);
        ld->addWidget(dtDocument);
        l->addWidget(datation);
        auto *signature = new QGroupBox(QStringLiteral("Signature Président(e)"), wpSelectionPresident);
        auto *fs = new QFormLayout(signature);
        cmbCivilitePresident = Nomme(new QComboBox(signature), "cmbCivilitePresident");
        // These texts must stay identical to the values PresidentParDefaut returns: on a box that
        // is not editable, setCurrentText selects an existing entry and otherwise changes nothing.
        // The chosen text itself goes to the report.
        cmbCivilitePresident->addItems({QString(), QStringLiteral("Le Président"), QStringLiteral("La Présidente")});
        edtNomPresident = Nomme(new QLineEdit(signature), "edtNomPresident");
        edtPrenomPresident = Nomme(new QLineEdit(signature), "edtPrenomPresident");
        fs->addRow(QStringLiteral("Civilité:"), cmbCivilitePresident);
        fs->addRow(QStringLiteral("Nom:"), edtNomPresident);
        fs->addRow(QStringLiteral("Prénom:"), edtPrenomPresident);
        l->addWidget(signature);
        l->addStretch();
    }

    wpPageDeFin = wmWizard1->AddPage(QStringLiteral("wpPageDeFin"),
                                     QStringLiteral("Fin de l'assistant de gestion des membres de Jury"),
                                     QStringLiteral("Vous venez d'achever l'assistant de gestion des membres de jury."));
    {
        auto *l = new QVBoxLayout(wpPageDeFin);
        l->addWidget(new QLabel(QStringLiteral("Appuyez sur terminer pour terminer l'assitant et éventuellement "
                                               "lancer l'impression des documents."),
                                wpPageDeFin));
        l->addStretch();
        wpPageDeFin->FinishVisible = true;
    }

    // Both routes share their first three pages and the last one. The route can therefore be
    // switched while the print question is on screen, since that page belongs to both.
    wmWizard1->AddRoute(kRouteAvec, {wpJuryExterieur->Name, wpAttributionJuryGrille->Name, wpChoixImpression->Name,
                                     wpSelectionGrille->Name, wpSelectionPresident->Name, wpPageDeFin->Name});
    wmWizard1->AddRoute(kRouteSans, {wpJuryExterieur->Name, wpAttributionJuryGrille->Name, wpChoixImpression->Name,
                                     wpPageDeFin->Name});
    // Starts without printing; the route changes when the user answers on wpChoixImpression.
    wmWizard1->SetRoute(kRouteSans);
    wpAttributionJuryGrille->OnShow = [this](bool) { wpAttributionJuryGrilleShow(); };
    wmWizard1->OnFinish = [this] { wmWizard1Finish(); };
    wmWizard1->OnCancel = [this] { wmWizard1Cancel(); };

    connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    // Reacts to the current row rather than to a mouse click, so moving with the arrow keys or
    // calling setCurrentItem loads the form too.
    connect(ListView1, &QTreeWidget::currentItemChanged, this, [this] { ListView1Click(); });
    // FormShow changes the current node while filling the tree; the guard keeps that from
    // refreshing the jury before the grids are attached to the nodes.
    connect(TreeNT1, &QTreeWidget::currentItemChanged, this, [this] {
        if (!m_remplit)
            TreeNT1Click();
    });
    connect(BitBtn5, &QPushButton::clicked, this, [this] { BitBtn5Click(); });
    connect(BitBtn6, &QPushButton::clicked, this, [this] { BitBtn6Click(); });
    connect(cmbProfs, &QComboBox::currentIndexChanged, this, [this] { cmbProfsChange(); });
    // No handler listens to the ticks of this list, which BitBtn6Click reads when needed, so they
    // can be changed without raising m_remplit.
    connect(btnCoursTout, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < ccbListeCours->count(); ++i)
            ccbListeCours->item(i)->setCheckState(Qt::Checked);
    });
    connect(btnCoursRien, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < ccbListeCours->count(); ++i)
            ccbListeCours->item(i)->setCheckState(Qt::Unchecked);
    });
    connect(cmbSousClasse, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_remplit)
            cmbSousClasseChange();
    });
    // itemChanged fires for every change of a cell's data, including the stored pointer. Column 0
    // is where the check box is, and the guard leaves out the rows added by code.
    connect(lstJuryAffecte, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem *item, int colonne) {
        if (!m_remplit && colonne == 0)
            lstJuryAffecteChange(item);
    });
    // Uses clicked, which setChecked does not emit, so RafraichitJury can set the box from the
    // model without recording an approval. The date below has no such signal: dateChanged also
    // follows setDate, hence its guard.
    connect(cbApprobation, &QCheckBox::clicked, this, [this] { cbApprobationClick(); });
    connect(dtDateApprobation, &QDateEdit::dateChanged, this, [this] {
        if (!m_remplit)
            dtDateApprobationChange();
    });
    connect(cbImprimerDocumentOui, &QRadioButton::clicked, this, [this] { cbImprimerDocumentOuiClick(); });
    connect(cbImprimerDocumentNon, &QRadioButton::clicked, this, [this] { cbImprimerDocumentNonClick(); });
    connect(btnSelectAll, &QPushButton::clicked, this, [this] { btnSelectAllClick(); });
    connect(btnSelectNone, &QPushButton::clicked, this, [this] { btnSelectNoneClick(); });
    // Ticks set by code, when the list is filled or by the two selection buttons, are skipped
    // here; those buttons call lstClasseChange themselves once they are done.
    connect(lstClasse, &QTreeWidget::itemChanged, this, [this] {
        if (!m_remplit)
            lstClasseChange();
    });
    connect(cbDocumentDateAu, &QCheckBox::clicked, this,
            [this] { dtDocument->setEnabled(cbDocumentDateAu->isChecked()); });

    // Lets eventFilter see the keys typed in the teacher box before the box and the dialog do.
    cmbProfs->installEventFilter(this);
    pgMembres->setCurrentIndex(0);
    wmWizard1->ShowPage(wpJuryExterieur->Name, true);
}

// Qt deletes the child widgets in the base class destructor, which runs after the members, m_ecole
// included, are destroyed. Without the explicit clearing the rows would still be there, with their
// addresses, once the year is gone.
TFrmJuryExterieur::~TFrmJuryExterieur()
{
    // The lists point into the year object: emptied before it goes.
    m_remplit = true;
    ListView1->clear();
    lstJuryAffecte->clear();
    TreeNT1->clear();
    lstClasse->clear();
}

// Gives the window a year object of its own, built from the caller's year and implantation filter,
// and fills the lists that need no grid. A null argument leaves the window without a year, in
// which case FormShow does nothing. Must be called before the window is shown.
void TFrmJuryExterieur::SetEcole(TEcole *ecole)
{
    // The selected member belongs to the year released on the next line, so the pointer is dropped
    // first.
    m_membre = nullptr;
    m_ecole.reset();
    if (!ecole)
        return;
    m_ecole = std::make_unique<TEcole>(QStringLiteral("0"), ecole->AnneeScolaire, ecole->CodeImplantationFiltre, true,
                                       TDateTime(), ecole->ListeImplantations, ecole->AnneePassee);
    // The constructor takes neither the read-only flag nor the user code, so they are copied by
    // hand; cbApprobationClick passes the user code to the rights check.
    m_ecole->LectureSeule = ecole->LectureSeule;
    m_ecole->CodeUtilisateur = ecole->CodeUtilisateur;
    ListView1->clear();
    TJurys *jurys = m_ecole->GetJurys();
    for (int i = 0; i < jurys->Count(); ++i) {
        TJury *j = jurys->GetItem(i);
        auto *item = new QTreeWidgetItem(ListView1, {NomPrenom(j->NOM, j->PRENOM)});
        SetObjet(item, j);
    }
    ListView1->sortItems(0, Qt::AscendingOrder);
    // Adding the first entry to an empty combo box selects it and emits currentIndexChanged, which
    // would make cmbProfsChange look up the courses of a teacher nobody chose.
    cmbProfs->blockSignals(true);
    cmbProfs->clear();
    TProfesseurs *profs = m_ecole->GetProfesseurs();
    for (int i = 0; i < profs->Count(); ++i) {
        TProfesseur *p = profs->GetItem(i);
        // Obsolete teachers are not offered for selection; this does not affect jury lines that
        // already exist.
        if (!p->OBSOLETE)
            cmbProfs->addItem(NomPrenom(p->NOM, p->PRENOM), QVariant::fromValue(reinterpret_cast<quintptr>(p)));
    }
    // Undoes the automatic selection of the first entry. At index -1 currentData is invalid, so
    // cmbProfsChange and BitBtn6Click read a null teacher until the user picks one.
    cmbProfs->setCurrentIndex(-1);
    cmbProfs->blockSignals(false);
}

// Qt sends a show event again when a hidden or minimised window comes back. Filling once keeps the
// selected grid, the ticks and the president typed by the user.
void TFrmJuryExterieur::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!m_montre) {
        m_montre = true;
        FormShow();
    }
}

// Enter in the teacher box adds the teacher, as BitBtn6 does. Returning true stops the key there;
// otherwise the dialog could treat it as a press on its default button. Other keys go through
// unchanged.
bool TFrmJuryExterieur::eventFilter(QObject *objet, QEvent *event)
{
    if (objet == cmbProfs && event->type() == QEvent::KeyPress) {
        const int touche = static_cast<QKeyEvent *>(event)->key();
        if (touche == Qt::Key_Return || touche == Qt::Key_Enter) {
            BitBtn6Click();
            return true;
        }
    }
    return QDialog::eventFilter(objet, event);
}

void TFrmJuryExterieur::FormShow()
{
    // Set here as well, so that a direct call before the window appears counts as the first fill
    // and showEvent does not repeat it.
    m_montre = true;
    if (!m_ecole)
        return;
    dtDateApprobation->setDate(QDate::currentDate());
    dtDocument->setDate(m_ecole->GetDateFinAnnee().ToDate());
    m_remplit = true;
    TreeNT1->clear();
    FillTreeNTClasses(m_ecole.get(), TreeNT1, false, true, false);
    // CiviliteDirection must be set before the window is shown, as OuvreJuryExterieur does; later
    // changes would not reach these fields. The user can still overwrite the three values before
    // printing.
    const TPresidentJury president = PresidentParDefaut(CiviliteDirection);
    cmbCivilitePresident->setCurrentText(president.Civilite);
    edtNomPresident->setText(president.Nom);
    edtPrenomPresident->setText(president.Prenom);
    FilterTreeNTByNiveau(TreeNT1, TEnsemble16().set(4).set(5).set(6).set(7));
    // The type filter handles one level per call, so it is repeated with the same set for each of
    // the levels 4 to 7 named in the level filter.
    for (int niveau = 4; niveau <= 7; ++niveau)
        FilterTreeNTByTypeEnseignement(TreeNT1, niveau, TEnsemble16().set(2).set(3).set(5));
    // The print list is derived from the tree, so it is built after the filters have run and
    // follows the order of the top-level nodes.
    lstClasse->clear();
    for (int i = 0; i < TreeNT1->topLevelItemCount(); ++i) {
        QTreeWidgetItem *noeud = TreeNT1->topLevelItem(i);
        const TClasse *classe = NodeClasse(noeud);
        // A grid is looked up by class code and grid code together, which is why one class can
        // appear on several lines with different grids.
        TGrille *grille = classe ? m_ecole->Grilles->GetGrille(classe->ClasseCode, classe->GrilleCode) : nullptr;
        if (!grille) {
            // The node stays in the tree but gets no grid and no line in the print list. Selecting
            // it later makes GrilleSelectionnee return null.
            ShowWarning(QStringLiteral("Impossible de créer la grille de :") + noeud->text(0));
            continue;
        }
        // Ties the grid to this window's year rather than to the caller's.
        grille->Ecole = m_ecole.get();
        SetObjet(noeud, grille, kRoleGrille);
        auto *ligne = new QTreeWidgetItem(lstClasse, {grille->ClasseCode, grille->GrilleCode,
                                                      grille->GetLibelleOfficiel(), QString::number(grille->GetNiveau())});
        ligne->setCheckState(0, Qt::Unchecked);
        SetObjet(ligne, grille, kRoleGrille);
    }
    m_remplit = false;
    if (TreeNT1->topLevelItemCount() > 0) {
        // Selecting the first node under the guard and then calling the handler gives exactly one
        // refresh, whether or not setCurrentItem changes the current node. The guard must be down
        // again by then, since TreeNT1Click raises and lowers it itself.
        m_remplit = true;
        TreeNT1->setCurrentItem(TreeNT1->topLevelItem(0));
        m_remplit = false;
        TreeNT1Click();
    }
}

// --- outside members ---------------------------------------------------------------

void TFrmJuryExterieur::BitBtn2Click()
{
    for (QLineEdit *e : {edtNom, edtPrenom, edtAdresse, edtCodePostal, edtLocalite, edtQualite, edtPays})
        e->clear();
    cmbTitre->setCurrentIndex(0);
    // A null member is what tells BitBtn1Click, and through it ValideMembreJury, that the form
    // describes a new member.
    m_membre = nullptr;
    cmbTitre->setFocus();
}

// Passes the form to ValideMembreJury together with the member being edited, or null for a new
// one, then brings the list in line with the result. A null result leaves the list, the form and
// m_membre as they were, so the user can correct the input.
void TFrmJuryExterieur::BitBtn1Click()
{
    TSaisieMembreJury s;
    s.Titre = cmbTitre->currentIndex();
    s.Nom = edtNom->text();
    s.Prenom = edtPrenom->text();
    s.Rue = edtAdresse->text();
    s.CodePostal = edtCodePostal->text();
    s.Localite = edtLocalite->text();
    s.Qualite = edtQualite->text();
    s.Pays = edtPays->text();
    TJury *membre = ValideMembreJury(m_ecole.get(), m_membre, s);
    if (!membre)
        return;
    // Keeping the returned member makes a second press on Valider edit the one just created
    // instead of adding another.
    m_membre = membre;
    // Rows are matched by address, not by name, so a renamed member is found and two members with
    // the same name stay apart. No match means the member is new and needs a row.
    QTreeWidgetItem *ligne = nullptr;
    for (int i = 0; i < ListView1->topLevelItemCount() && !ligne; ++i)
        if (Objet<TJury>(ListView1->topLevelItem(i)) == membre)
            ligne = ListView1->topLevelItem(i);
    if (!ligne) {
        ligne = new QTreeWidgetItem(ListView1);
        SetObjet(ligne, membre);
    }
    // The text is set before sorting so that a new or renamed member lands at its right place; the
    // item survives the sort and can then be selected.
    ligne->setText(0, NomPrenom(membre->NOM, membre->PRENOM));
    ListView1->sortItems(0, Qt::AscendingOrder);
    SelectionneMembre(membre);
}

// Making another row current triggers ListView1Click, so the form is reloaded from the stored
// member. If the row is already current no signal comes and the fields keep what was typed.
void TFrmJuryExterieur::SelectionneMembre(TJury *membre)
{
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (Objet<TJury>(ListView1->topLevelItem(i)) == membre) {
            ListView1->setCurrentItem(ListView1->topLevelItem(i));
            ListView1->setFocus();
        }
}

// Makes the selected member the one that Valider will update. Without a current row, for instance
// while the list is emptied, the form is left alone.
void TFrmJuryExterieur::ListView1Click()
{
    TJury *j = Objet<TJury>(ListView1->currentItem());
    if (!j)
        return;
    m_membre = j;
    // A stored title outside the list falls back to the first entry: -1, or a value equal to the
    // number of entries, gives index 0.
    cmbTitre->setCurrentIndex(j->TITRE >= 0 && j->TITRE < cmbTitre->count() ? j->TITRE : 0);
    edtNom->setText(j->NOM);
    edtPrenom->setText(j->PRENOM);
    edtAdresse->setText(j->ADRESSE_RUE);
    edtCodePostal->setText(j->ADRESSE_CP);
    edtLocalite->setText(j->ADRESSE_LOCALITE);
    edtQualite->setText(j->COMPETENCES);
    edtPays->setText(j->ADRESSE_PAYS);
}

// --- a grid's jury ---------------------------------------------------------------------

void TFrmJuryExterieur::wpAttributionJuryGrilleShow()
{
    // Refilled at each display of the page, so members added or renamed on the first page appear
    // here after going back and forth.
    cmbJury->clear();
    if (!m_ecole)
        return;
    QList<QPair<QString, TJury *>> membres;
    TJurys *jurys = m_ecole->GetJurys();
    for (int i = 0; i < jurys->Count(); ++i)
        membres.append({NomPrenom(jurys->GetItem(i)->NOM, jurys->GetItem(i)->PRENOM), jurys->GetItem(i)});
    // localeAwareCompare sorts accented letters by the user's language instead of by character
    // code. The pairs keep each name attached to its member during the sort.
    std::sort(membres.begin(), membres.end(),
              [](const auto &a, const auto &b) { return a.first.localeAwareCompare(b.first) < 0; });
    // The first entry added becomes the current one, so unlike the teacher box this one starts
    // with a member selected.
    for (const auto &m : membres)
        cmbJury->addItem(m.first, QVariant::fromValue(reinterpret_cast<quintptr>(m.second)));
}

// Null when no node is selected or when the node has no grid attached. Callers pass the result on
// as it is, except RafraichitJury, which tests it before reading the approval.
TGrille *TFrmJuryExterieur::GrilleSelectionnee() const
{
    return Objet<TGrille>(TreeNT1->currentItem(), kRoleGrille);
}

// isVisibleTo asks whether the box has been hidden within the window, not whether it is on screen.
// A grid with a single subclass A has the entries empty and A, but its box is hidden, so the
// result is an empty string.
QString TFrmJuryExterieur::SousClasseChoisie() const
{
    return cmbSousClasse->isVisibleTo(this) ? cmbSousClasse->currentText() : QString();
}

// Rebuilds the subclass choice of the selected grid, then shows its jury. The guard covers the
// clearing and adding, which change the current index several times; RafraichitJury is called once
// at the end.
void TFrmJuryExterieur::TreeNT1Click()
{
    m_remplit = true;
    cmbSousClasse->clear();
    const QStringList sousClasses = SousClassesGrille(m_ecole.get(), GrilleSelectionnee());
    cmbSousClasse->addItem(QString());
    cmbSousClasse->addItems(sousClasses);
    cmbSousClasse->setCurrentIndex(0);
    // A choice makes sense from two subclasses on: with A and B the box shows empty, A and B; with
    // none or one it is hidden, and SousClasseChoisie ignores it.
    cmbSousClasse->setVisible(sousClasses.size() >= 2);
    lblSousClasse->setVisible(sousClasses.size() >= 2);
    m_remplit = false;
    RafraichitJury();
}

void TFrmJuryExterieur::cmbSousClasseChange()
{
    RafraichitJury();
}

// Adds one jury line to the display without touching the model. Callers raise m_remplit around it,
// because the item already belongs to the list when its tick and pointer are set, and both changes
// emit itemChanged.
void TFrmJuryExterieur::AjouteLigneListe(TJuryClasse *ligne)
{
    const bool professeur = ligne->GetGenre() == kGenreJuryProfesseur;
    auto *item = new QTreeWidgetItem(lstJuryAffecte,
                                     {NomPrenom(ligne->GetNom(), ligne->GetPrenom()),
                                      TypesMembreJury.value(ligne->GetGenre()),
                                      professeur ? ligne->COURS_PROFESSEUR : ligne->QUALITE_JURY, ligne->SOUS_CLASSE});
    item->setCheckState(0, Qt::Unchecked);
    SetObjet(item, ligne);
}

// Redraws the list, its title and the approval from the model for the current grid and subclass.
// It writes nothing back, which is why the guard covers the whole method.
void TFrmJuryExterieur::RafraichitJury()
{
    m_remplit = true;
    lstJuryAffecte->clear();
    TGrille *grille = GrilleSelectionnee();
    const QString sousClasse = SousClasseChoisie();
    QString titre = QStringLiteral("Jury Affecté à la grille ") +
                    (TreeNT1->currentItem() ? TreeNT1->currentItem()->text(0) : QString());
    // With subclass A the title ends in " (Sous classe A)"; with the empty entry it stops at the
    // node's text.
    if (!sousClasse.isEmpty())
        titre += QStringLiteral(" (Sous classe ") + sousClasse + QLatin1Char(')');
    lblJuryAffecte->setText(titre);
    for (TJuryClasse *l : LignesJuryAffichees(grille, sousClasse))
        AjouteLigneListe(l);
    // Without a grid the date is zero, which reads as not approved and leaves the box unticked.
    const TDateTime approbation = grille ? grille->GetJurysClasse()->GetDateApprobation() : TDateTime();
    cbApprobation->setChecked(!approbation.IsZero());
    // A date field cannot be empty, so without an approval it keeps its former date and is just
    // disabled. Setting it emits dateChanged, which would record an approval if the guard were
    // down.
    if (!approbation.IsZero())
        dtDateApprobation->setDate(approbation.ToDate());
    dtDateApprobation->setEnabled(cbApprobation->isChecked());
    m_remplit = false;
}

// Lists the courses of the chosen teacher, unticked, for BitBtn6Click to read. The old list goes
// first, so with no teacher selected it stays empty.
void TFrmJuryExterieur::cmbProfsChange()
{
    ccbListeCours->clear();
    auto *prof = reinterpret_cast<TProfesseur *>(cmbProfs->currentData().value<quintptr>());
    if (!prof || !m_ecole)
        return;
    // GetMatieresProfesseur fills three containers in one call; the texts of the first are used
    // here and the rest is discarded.
    QList<QPair<QString, TMatiere *>> sujets, parents;
    QList<QList<TEleve *>> eleves;
    m_ecole->GetProfesseursEffectifs()->GetMatieresProfesseur(sujets, eleves, prof, parents);
    for (const auto &s : sujets) {
        auto *item = new QListWidgetItem(s.first, ccbListeCours);
        item->setCheckState(Qt::Unchecked);
    }
}

// Adds the chosen teacher with the ticked courses joined into one text: ticking Maths and Physique
// gives "Maths, Physique", and no tick gives an empty text. AjouteProfesseurJury decides; when it
// returns null, no row is added.
void TFrmJuryExterieur::BitBtn6Click()
{
    auto *prof = reinterpret_cast<TProfesseur *>(cmbProfs->currentData().value<quintptr>());
    QStringList cours;
    for (int i = 0; i < ccbListeCours->count(); ++i)
        if (ccbListeCours->item(i)->checkState() == Qt::Checked)
            cours.append(ccbListeCours->item(i)->text());
    if (TJuryClasse *l = AjouteProfesseurJury(m_ecole.get(), GrilleSelectionnee(), prof, cours.join(QStringLiteral(", ")),
                                              SousClasseChoisie())) {
        m_remplit = true;
        AjouteLigneListe(l);
        m_remplit = false;
    }
}

// Same path as for a teacher, without courses. One row is appended instead of reloading the list,
// so the existing rows keep their place.
void TFrmJuryExterieur::BitBtn5Click()
{
    auto *membre = reinterpret_cast<TJury *>(cmbJury->currentData().value<quintptr>());
    if (TJuryClasse *l = AjouteMembreJury(m_ecole.get(), GrilleSelectionnee(), membre, SousClasseChoisie())) {
        m_remplit = true;
        AjouteLigneListe(l);
        m_remplit = false;
    }
}

// The check box serves as a delete command: ticking a row asks for confirmation and then removes
// the line from the grid's jury. Unticking does nothing.
void TFrmJuryExterieur::lstJuryAffecteChange(QTreeWidgetItem *item)
{
    if (!item || item->checkState(0) != Qt::Checked)
        return;
    if (!AskConfirmation(QStringLiteral("Enlever le membre du jury de la liste ?"))) {
        // A refusal puts the box back, under the guard so that this change does not return to the
        // handler.
        m_remplit = true;
        item->setCheckState(0, Qt::Unchecked);
        m_remplit = false;
        return;
    }
    // The pointer is read from the row before the removal and not used afterwards. The row is
    // deleted once RetireLigneJury has reported success, so a line the model kept stays visible.
    auto *ligne = Objet<TJuryClasse>(item);
    if (!RetireLigneJury(m_ecole.get(), GrilleSelectionnee(), ligne))
        return;
    m_remplit = true;
    delete item;
    m_remplit = false;
}

void TFrmJuryExterieur::cbApprobationClick()
{
    if (cbApprobation->isChecked()) {
        // The right to modify is checked before the date is opened. On refusal the tick is taken
        // back, and since setChecked does not emit clicked this does not run the handler again.
        if (!m_ecole || !CheckDroitModification(m_ecole.get(), nullptr, m_ecole->CodeUtilisateur)) {
            cbApprobation->setChecked(false);
            return;
        }
        dtDateApprobation->setEnabled(true);
        dtDateApprobation->show();
        // Called directly because showing the field changes no date: the date already displayed is
        // recorded at once, and later edits replace it.
        dtDateApprobationChange();
        return;
    }
    dtDateApprobation->hide();
    // A zero date stands for no approval, the same convention RafraichitJury reads. Once it is
    // accepted the field returns to today, under the guard so that the reset is not recorded in
    // turn.
    if (ApprouveJury(m_ecole.get(), GrilleSelectionnee(), TDateTime())) {
        m_remplit = true;
        dtDateApprobation->setDate(QDate::currentDate());
        m_remplit = false;
    }
}

// Records the date for the selected grid, or a zero date while the box is unticked, so a date
// alone does not count as an approval.
void TFrmJuryExterieur::dtDateApprobationChange()
{
    ApprouveJury(m_ecole.get(), GrilleSelectionnee(),
                 cbApprobation->isChecked() ? TDateTime::FromDate(dtDateApprobation->date()) : TDateTime());
}

// --- print ------------------------------------------------------------------------------

void TFrmJuryExterieur::cbImprimerDocumentOuiClick()
{
    // Makes the method usable from code as well as from a click; setChecked does not emit clicked,
    // so it cannot call itself. UpdateButtons comes last, when both the route and NextEnabled are
    // set.
    cbImprimerDocumentOui->setChecked(true);
    wmWizard1->SetRoute(kRouteAvec);
    wpChoixImpression->NextEnabled = true;
    wmWizard1->UpdateButtons();
}

void TFrmJuryExterieur::cbImprimerDocumentNonClick()
{
    cbImprimerDocumentNon->setChecked(true);
    wmWizard1->SetRoute(kRouteSans);
    wpChoixImpression->NextEnabled = true;
    wmWizard1->UpdateButtons();
}

// One tick is enough, so the search stops at the first: with three rows and the second ticked, the
// third is not looked at. With no tick left, Next is disabled again.
void TFrmJuryExterieur::lstClasseChange()
{
    bool coche = false;
    for (int i = 0; i < lstClasse->topLevelItemCount() && !coche; ++i)
        coche = lstClasse->topLevelItem(i)->checkState(0) == Qt::Checked;
    wpSelectionGrille->NextEnabled = coche;
    wmWizard1->UpdateButtons();
}

void TFrmJuryExterieur::btnSelectAllClick()
{
    // The guard avoids running lstClasseChange, with its scan of the list, for each row; it is
    // called once after the loop.
    m_remplit = true;
    for (int i = 0; i < lstClasse->topLevelItemCount(); ++i)
        lstClasse->topLevelItem(i)->setCheckState(0, Qt::Checked);
    m_remplit = false;
    lstClasseChange();
}

void TFrmJuryExterieur::btnSelectNoneClick()
{
    m_remplit = true;
    for (int i = 0; i < lstClasse->topLevelItemCount(); ++i)
        lstClasse->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    m_remplit = false;
    lstClasseChange();
}

// Turns the ticked grids into one composite report. PagesCompositionJury gives the pages, and each
// becomes a tree of rows, a template and a numbered report. The result owns the trees, the reports
// and the composite, and must be kept as long as the report is in use.
std::unique_ptr<TImpressionJurys> TFrmJuryExterieur::PrepareImpression()
{
    QList<TGrille *> grilles;
    for (int i = 0; i < lstClasse->topLevelItemCount(); ++i)
        if (lstClasse->topLevelItem(i)->checkState(0) == Qt::Checked)
            grilles.append(Objet<TGrille>(lstClasse->topLevelItem(i), kRoleGrille));
    // Null tells wmWizard1Finish that there is nothing to print; the window then closes normally.
    if (grilles.isEmpty() || !m_ecole)
        return nullptr;
    TPresidentJury president;
    president.Civilite = cmbCivilitePresident->currentText();
    president.Nom = edtNomPresident->text();
    president.Prenom = edtPrenomPresident->text();
    // An unticked box gives a zero date, meaning the documents carry no chosen date.
    const TDateTime date = cbDocumentDateAu->isChecked() ? TDateTime::FromDate(dtDocument->date()) : TDateTime();
    auto impression = std::make_unique<TImpressionJurys>();
    impression->Composite = std::make_unique<TCompositeReport>(kTitreCompositionJury);
    for (const TPageCompositionJury &page : PagesCompositionJury(m_ecole.get(), grilles, president, date)) {
        // The report works from the address of this tree, so the result keeps it. When the vector
        // grows it moves the unique_ptr, not the widget, and the address stays valid.
        impression->Arbres.push_back(std::make_unique<QTreeWidget>());
        QTreeWidget *arbre = impression->Arbres.back().get();
        // The shape of the tree must match the template chosen below: flat rows for outside
        // members, one root with its rows for teachers.
        if (page.Exterieurs) {
            for (const TLigneCompositionJury &l : page.Lignes)
                AddReportItem(arbre, nullptr, l.Texte, l.Champs);
        } else {
            QTreeWidgetItem *racine = AddReportItem(arbre, nullptr, page.Racine);
            for (const TLigneCompositionJury &l : page.Lignes)
                AddReportItem(arbre, racine, l.Texte, l.Champs);
        }
        // Counted before the report is stored, so the first page gets 1 and the second 2. Template
        // and report receive the same number, which links the data set names to their data.
        const int numero = int(impression->Rapports.size()) + 1;
        auto rapport = TRapportListe::CreateNumbered(
            kTitreCompositionJury, page.Exterieurs ? ModeleExterieurs(numero) : ModeleProfesseurs(numero), arbre,
            numero);
        rapport->SetVariables(page.Variables);
        // The composite is given an address while Rapports keeps the ownership. Moving the owning
        // pointer on the next line does not move the report itself.
        impression->Composite->Add(&rapport->Report());
        impression->Rapports.push_back(std::move(rapport));
    }
    return impression;
}

// The route decides, not the ticks: a user who ticked grids, went back and answered Non prints
// nothing. The reports live until ShowReport returns, and the dialog is accepted in either case.
void TFrmJuryExterieur::wmWizard1Finish()
{
    if (wmWizard1->Route() == kRouteAvec)
        if (std::unique_ptr<TImpressionJurys> impression = PrepareImpression())
            impression->Composite->ShowReport();
    accept();
}

// Closes without undoing anything: additions, edits and removals were handed to the model when
// they were made.
void TFrmJuryExterieur::wmWizard1Cancel()
{
    reject();
}

// The order matters: FormShow runs when the dialog appears and needs both the civility and the
// year. The form lives on the stack, so its year and lists are released when this function ends.
void OuvreJuryExterieur(QWidget *parent, TEcole *ecole, int civiliteDirection)
{
    TFrmJuryExterieur form(parent);
    form.CiviliteDirection = civiliteDirection;
    form.SetEcole(ecole);
    ShowModal(form);
}
