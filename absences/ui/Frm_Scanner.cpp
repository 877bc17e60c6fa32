/*
 * Shows a tabbed window where pupils' cards are read for late arrivals, entries, exits and midday
 * presence, where scan files are loaded and integrated, and where midday, meal and entry recaps
 * are consulted. InstallScanner registers the command that docks it; its action calls SetEcole,
 * then FormShow, which needs the school to build the scan service. Enter in a scan field passes
 * through eventFilter to a Scan method, which finds the pupil with EleveScanne, records the event
 * and updates the page's list. List rows carry raw pupil pointers, so a change of year empties
 * them before reloading. m_integration, shared by the clock, the entry and exit pages and the file
 * integration, is null without a school and after closing. Print requests and year changes arrive
 * as custom events.
 */
#include "absences/ui/Frm_Scanner.h"

#include "absences/Class_Absences.h"
#include "absences/Class_AbsencesGlobale.h"
#include "absences/Class_EntreeSortie.h"
#include "absences/GrilleAbsences.h"
#include "absences/HandheldScanner.h"
#include "absences/IntegrationScans.h"
#include "absences/RecapitulatifsScanner.h"
#include "absences/ReglagesScanner.h"
#include "absences/RepasScans.h"
#include "absences/ui/Frm_InfoAbsence.h"
#include "absences/ui/ImpressionScanner.h"
#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Exception.h"
#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "core/base/SystemActions.h"
#include "core/base/ui/ModalRunner.h"
#include "model/school/Class_PeriodeCours.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "students/TelephoneScanner.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column 0 of a row keeps its TEleve pointer under this role, as a void pointer; ScLigne writes it
// and ScEleveDe reads it back.
constexpr int kRoleEleve = Qt::UserRole;
// Set by AfficheLignesScan on rows whose scan line is done or refused; rows in another state have
// no value under this role.
constexpr int kRoleEtat = Qt::UserRole + 1;

// Rows sort by the clicked column with the locale's comparison, as the
// program's lists do.
class TItemScanner : public QTreeWidgetItem
{
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // treeWidget() is null for an item that is not in a tree, in which case column 0 is compared.
    // The comparison works on the displayed text of the sort column, whatever that text
    // represents.
    bool operator<(const QTreeWidgetItem &autre) const override
    {
        const int colonne = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(colonne).localeAwareCompare(autre.text(colonne)) < 0;
    }
};

// Common construction of the window's lists. Automatic sorting is not switched on, so rows stay in
// the order they were added until a header is clicked, and rows added after that go to the end.
QTreeWidget *ScListe(QWidget *parent, const char *nom, const QStringList &colonnes)
{
    auto *liste = new QTreeWidget(parent);
    liste->setObjectName(QLatin1String(nom));
    liste->setRootIsDecorated(false);
    liste->setHeaderLabels(colonnes);
    liste->setSelectionMode(QAbstractItemView::SingleSelection);
    liste->header()->setSectionsClickable(true);
    // Lists of more than three columns start with a narrow first column: ListView3 has seven, so
    // its date column gets 90 pixels, while the name column of the two- and three-column lists
    // gets 260.
    liste->setColumnWidth(0, colonnes.size() > 3 ? 90 : 260);
    // One sort per click, in ascending order; a second click on the same header sorts the same way
    // again rather than reversing it.
    QObject::connect(liste->header(), &QHeaderView::sectionClicked, liste,
                     [liste](int colonne) { liste->sortItems(colonne, Qt::AscendingOrder); });
    return liste;
}

// Building the item with the list as parent appends it and gives the list its ownership. The pupil
// is merely referenced: the list must be emptied before the school that holds the pupil goes away,
// which is what ChargeAnnee does.
QTreeWidgetItem *ScLigne(QTreeWidget *liste, TEleve *eleve, const QStringList &textes)
{
    auto *item = new TItemScanner(liste, textes);
    item->setData(0, kRoleEleve, QVariant::fromValue<void *>(eleve));
    return item;
}

// Gives null for a null item and also for a row created without a pupil, such as those of
// ListView7, because an unset value converts to a null pointer. Callers can therefore pass
// currentItem() without testing it first.
TEleve *ScEleveDe(const QTreeWidgetItem *item)
{
    return item ? static_cast<TEleve *>(item->data(0, kRoleEleve).value<void *>()) : nullptr;
}

// A pupil without a class gives an empty text, so the callers can fill a class column or field
// without a test of their own.
QString ScClasse(const TEleve *eleve)
{
    return eleve && eleve->Classe ? eleve->Classe->GetLibelle() : QString();
}

// A null nom leaves the label without an object name; otherwise the name is set for later lookup.
QLabel *ScLibelle(QWidget *parent, const char *nom, const QString &texte = QString())
{
    auto *l = new QLabel(texte, parent);
    if (nom)
        l->setObjectName(QLatin1String(nom));
    return l;
}

// lecture makes the field read-only: the scan fields leave it false, the identification fields
// pass true.
QLineEdit *ScEdit(QWidget *parent, const char *nom, bool lecture = false)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nom));
    e->setReadOnly(lecture);
    return e;
}

QDateEdit *ScDate(QWidget *parent, const char *nom)
{
    auto *d = new QDateEdit(parent);
    d->setObjectName(QLatin1String(nom));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

// Converts the picker's calendar day to the program's date type, so that it can be compared with a
// day taken from DateOnly, with no time of day in the way.
TDateTime ScJour(const QDateEdit *d)
{
    return TDateTime::FromDate(d->date());
}

// The identification group of a page: matricule, name, first name, class.
TFrmScanner::TChampsIdentification ScIdentification(QWidget *parent, const char *nomGroupe,
                                                    const QString &prefixe)
{
    // The struct keeps both the frame and its four fields. The Scan methods fill the fields one by
    // one, whereas VideIdentification clears them through the frame, so a field must remain a
    // child of that frame to be emptied.
    TFrmScanner::TChampsIdentification id;
    id.groupe = new QFrame(parent);
    id.groupe->setObjectName(QLatin1String(nomGroupe));
    id.groupe->setFrameShape(QFrame::StyledPanel);
    auto *g = new QGridLayout(id.groupe);
    g->addWidget(new QLabel(QStringLiteral("Identification de l'élève"), id.groupe), 0, 0, 1, 2);
    // Builds one caption and field pair on the given grid row. The object name joins the page's
    // prefix to the field's own: "edPresence" and "Matricule" give "edPresenceMatricule", which
    // keeps the names distinct between the entry, exit and midday pages.
    const auto ligne = [&](int rang, const QString &libelle, const QString &nom) {
        auto *e = new QLineEdit(id.groupe);
        e->setObjectName(prefixe + nom);
        e->setReadOnly(true);
        g->addWidget(new QLabel(libelle, id.groupe), rang, 0);
        g->addWidget(e, rang, 1);
        return e;
    };
    id.matricule = ligne(1, QStringLiteral("Matricule:"), QStringLiteral("Matricule"));
    id.nom = ligne(2, QStringLiteral("Nom:"), QStringLiteral("Nom"));
    id.prenom = ligne(3, QStringLiteral("Prénom:"), QStringLiteral("Prenom"));
    id.classe = ligne(4, QStringLiteral("Classe:"), QStringLiteral("Classe"));
    return id;
}

} // namespace

// Builds the controls without any school or user: SetEcole and FormShow have to follow before a
// scan can be recorded, since m_ecole and m_integration are tested by the Scan methods.
TFrmScanner::TFrmScanner(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmScanner"));
    setWindowTitle(QStringLiteral("Arrivées Tardives"));
    // The user's own scanners folder rather than the shared temporary one:
    // the downloads and their archives stay private.
    m_fichierLocal = GetScannersFolder() + QStringLiteral("/presence.txt");
    CreeControles();
}

// Caps Lock is put back off if FormShow found it off and switched it on. The window also leaves
// the message receivers, so that no message is sent to a destroyed object.
TFrmScanner::~TFrmScanner()
{
    if (m_capsLockEteint)
        SetCapsLock(false);
    UnregisterMessageReceiver(this);
}

// Creates the pages first, then names them, adds them to the tab control and attaches the signals.
// The event filter comes last because it needs the scan fields that the page builders create.
void TFrmScanner::CreeControles()
{
    auto *racine = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Scanning des cartes d'étudiant"), this);
    titre->setObjectName(QStringLiteral("lblTitre"));
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    titre->setFont(f);
    racine->addWidget(titre);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    racine->addWidget(PageControl1);
    TabRetards = CreePageRetards();
    TabScanEntree = CreePageEntree();
    TabScanSortie = CreePageSortie();
    TabMidi = CreePageMidi();
    TabScanner = CreePageScanner();
    TabRecapitulatif = CreePageRecapMidi();
    TabRepas = CreePageRepas();
    TabEntree = CreePageEntrees();
    // pages and noms are parallel arrays: the counter i pairs each page with its object name. A
    // page added or moved in one must be added or moved at the same place in the other.
    const std::pair<QWidget *, const char *> pages[] = {
        {TabRetards, "Scanning Retards"},      {TabScanEntree, "Scanning Entrée"},
        {TabScanSortie, "Scanning Sortie"},    {TabMidi, "Scanning Midi"},
        {TabScanner, "Scanner à Mémoire"},     {TabRecapitulatif, "Récapitulatif Temps de Midi"},
        {TabRepas, "Récapitulatif des Repas"}, {TabEntree, "Récapitulatif des entrées"}};
    const char *noms[] = {"TabRetards", "TabScanEntree",    "TabScanSortie", "TabMidi",
                          "TabScanner", "TabRecapitulatif", "TabRepas",      "TabEntree"};
    int i = 0;
    for (const auto &[page, libelle] : pages) {
        page->setObjectName(QLatin1String(noms[i++]));
        PageControl1->addTab(page, QString::fromUtf8(libelle));
    }
    // Connected after the tabs are added: QTabWidget emits currentChanged when its first tab
    // arrives, and the handler would then run before the window has a school.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFrmScanner::PageControl1Change);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One tick per second for the clocks and the current period. The timer is started by FormShow
    // and stopped by closeEvent, so a closed window does no work.
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFrmScanner::Timer1Timer);

    // The four fields where a card can be read share one filter; eventFilter tells them apart by
    // comparing the object pointer.
    for (QLineEdit *e : {edCode, edScanZoneElevePresent, edScanZoneEleveSorti, edCode2})
        e->installEventFilter(this);
}

QWidget *TFrmScanner::CreePageRetards()
{
    // Created without a parent, as in the other page builders: addTab in CreeControles gives the
    // page to the tab control, which then owns it.
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    g->addWidget(new QLabel(QStringLiteral("Numéro de Matricule de l'élève"), page), 0, 0);
    edCode = ScEdit(page, "edCode");
    g->addWidget(edCode, 1, 0);
    auto *ident = new QFrame(page);
    ident->setObjectName(QStringLiteral("grpIdentificationRetard"));
    ident->setFrameShape(QFrame::StyledPanel);
    auto *gi = new QGridLayout(ident);
    gi->addWidget(new QLabel(QStringLiteral("Identification de l'élève"), ident), 0, 0, 1, 2);
    // These four fields are members of the window rather than a TChampsIdentification, unlike the
    // entry, exit and midday pages; ScanRetard hands them to Identifie directly.
    edCodeEleve = ScEdit(ident, "edCodeEleve", true);
    edNom = ScEdit(ident, "edNom", true);
    edPrenom = ScEdit(ident, "edPrenom", true);
    edClasse = ScEdit(ident, "edClasse", true);
    int r = 1;
    for (const auto &[libelle, edit] : {std::pair{"Matricule:", edCodeEleve}, std::pair{"Nom:", edNom},
                                        std::pair{"Prénom:", edPrenom}, std::pair{"Classe:", edClasse}}) {
        gi->addWidget(new QLabel(QString::fromUtf8(libelle), ident), r, 0);
        gi->addWidget(edit, r++, 1);
    }
    g->addWidget(ident, 2, 0);
    shpEleveRetard = new QFrame(page);
    shpEleveRetard->setObjectName(QStringLiteral("shpEleveRetard"));
    shpEleveRetard->setFrameShape(QFrame::Box);
    auto *cadre = new QVBoxLayout(shpEleveRetard);
    imgEleveRetard = ScLibelle(shpEleveRetard, "imgEleveRetard");
    imgEleveRetard->setFixedSize(108, 144);
    cadre->addWidget(imgEleveRetard);
    // The photo frame stays hidden until Identifie has a picture to put in it.
    shpEleveRetard->hide();
    g->addWidget(shpEleveRetard, 2, 1);
    cbPhotoEleveRetard = new QCheckBox(QStringLiteral("Photo élève"), page);
    cbPhotoEleveRetard->setObjectName(QStringLiteral("cbPhotoEleveRetard"));
    g->addWidget(cbPhotoEleveRetard, 3, 1);
    auto *horloge = new QHBoxLayout;
    lblHeure = ScLibelle(page, "lblHeure");
    lblPeriode = ScLibelle(page, "lblPeriode", QStringLiteral("0"));
    horloge->addWidget(lblHeure);
    horloge->addWidget(new QLabel(QStringLiteral("Période:"), page));
    horloge->addWidget(lblPeriode);
    horloge->addStretch();
    g->addLayout(horloge, 3, 0);
    ScrollBox1 = new QScrollArea(page);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    ScrollBox1->setFixedHeight(34);
    // The scroll area takes ownership of this inner widget, which has no layout: the reason
    // buttons are placed on it by coordinates, so its size has to be set by hand here and in
    // AjouteBoutonsJustificatifs.
    ScrollBox1->setWidget(new QWidget);
    ScrollBox1->widget()->resize(400, 28);
    groupeJustificatifs = new QButtonGroup(this);
    // Exclusive, so checking one button releases the others and ScanRetard has a single reason to
    // apply. btnRetard starts checked, making a plain late arrival the default.
    groupeJustificatifs->setExclusive(true);
    btnRetard = new QToolButton(ScrollBox1->widget());
    btnRetard->setObjectName(QStringLiteral("btnRetard"));
    btnRetard->setText(QStringLiteral("R"));
    btnRetard->setToolTip(QStringLiteral("Retard"));
    btnRetard->setCheckable(true);
    btnRetard->setChecked(true);
    // First place of the bar. AjouteBoutonsJustificatifs lays its buttons after this one in steps
    // of 23 pixels, so a change of position or size here must be matched there.
    btnRetard->setGeometry(10, 4, 20, 20);
    QFont gras = btnRetard->font();
    gras.setBold(true);
    btnRetard->setFont(gras);
    btnRetard->setStyleSheet(QStringLiteral("color: red"));
    groupeJustificatifs->addButton(btnRetard);
    g->addWidget(ScrollBox1, 4, 0, 1, 2);
    cbRemarque = new QCheckBox(QStringLiteral("Introduire une remarque"), page);
    cbRemarque->setObjectName(QStringLiteral("cbRemarque"));
    // Hidden and unchecked at creation; ScanRetard opens the remark dialog when this box is
    // checked.
    cbRemarque->hide();
    g->addWidget(cbRemarque, 5, 0);
    lblRetard = ScLibelle(page, "lblRetard");
    g->addWidget(lblRetard, 6, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Liste des élèves en arrivée tardive"), page), 7, 0);
    lstEleveRetard =
        ScListe(page, "lstEleveRetard",
                {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"), QStringLiteral("Heure")});
    g->addWidget(lstEleveRetard, 8, 0, 1, 2);
    lblTotEleveRetard = ScLibelle(page, "lblTotEleveRetard", QStringLiteral("0"));
    g->addWidget(lblTotEleveRetard, 9, 0);
    return page;
}

QWidget *TFrmScanner::CreePageEntree()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    edScanZoneElevePresent = ScEdit(page, "edScanZoneElevePresent");
    g->addWidget(edScanZoneElevePresent, 0, 0);
    m_identEntree = ScIdentification(page, "grpInfoEleveScanPresence", QStringLiteral("edPresence"));
    grpInfoEleveScanPresence = m_identEntree.groupe;
    g->addWidget(grpInfoEleveScanPresence, 1, 0);
    shpElevePresent = new QFrame(page);
    shpElevePresent->setObjectName(QStringLiteral("shpElevePresent"));
    shpElevePresent->setFrameShape(QFrame::Box);
    imgPhotoElevePresent = ScLibelle(shpElevePresent, "imgPhotoElevePresent");
    imgPhotoElevePresent->setFixedSize(108, 144);
    (new QVBoxLayout(shpElevePresent))->addWidget(imgPhotoElevePresent);
    shpElevePresent->hide();
    g->addWidget(shpElevePresent, 1, 1);
    cbPhotoElevePresent = new QCheckBox(QStringLiteral("Photo élève"), page);
    cbPhotoElevePresent->setObjectName(QStringLiteral("cbPhotoElevePresent"));
    // Clicking the box takes the focus away from the scan field; it is given back at once so that
    // the next card is read into that field and not lost. The exit page does the same.
    connect(cbPhotoElevePresent, &QCheckBox::clicked, this, [this] { edScanZoneElevePresent->setFocus(); });
    g->addWidget(cbPhotoElevePresent, 2, 1);
    lblEntreeEleve = ScLibelle(page, "lblEntreeEleve");
    lblheure3 = ScLibelle(page, "lblheure3");
    g->addWidget(lblEntreeEleve, 2, 0);
    g->addWidget(lblheure3, 3, 0);
    g->addWidget(new QLabel(QStringLiteral("Liste des élèves attendus"), page), 4, 0);
    // Holds the pupils still to enter: ScanEntree takes a row out at each accepted entry, so what
    // is left is also what PrintNonPresentes prints.
    lstEleveAttenduScanEntree = ScListe(page, "lstEleveAttenduScanEntree",
                                        {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe")});
    g->addWidget(lstEleveAttenduScanEntree, 5, 0, 1, 2);
    auto *compteurs = new QHBoxLayout;
    lblTotEleveAttendu = ScLibelle(page, "lblTotEleveAttendu", QStringLiteral("0"));
    lblTotElevePresent = ScLibelle(page, "lblTotElevePresent", QStringLiteral("0"));
    lblTotEleveAbsent = ScLibelle(page, "lblTotEleveAbsent", QStringLiteral("0"));
    compteurs->addWidget(new QLabel(QStringLiteral("Nombre d'élève attendu :"), page));
    compteurs->addWidget(lblTotEleveAttendu);
    compteurs->addWidget(new QLabel(QStringLiteral("Nombre d'élève présent :"), page));
    compteurs->addWidget(lblTotElevePresent);
    compteurs->addWidget(new QLabel(QStringLiteral("Nombre d'élève absent :"), page));
    compteurs->addWidget(lblTotEleveAbsent);
    compteurs->addStretch();
    g->addLayout(compteurs, 6, 0, 1, 2);
    return page;
}

QWidget *TFrmScanner::CreePageSortie()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    edScanZoneEleveSorti = ScEdit(page, "edScanZoneEleveSorti");
    g->addWidget(edScanZoneEleveSorti, 0, 0);
    m_identSortie = ScIdentification(page, "grpInfoEleveScanSortie", QStringLiteral("edSortie"));
    grpInfoEleveScanSortie = m_identSortie.groupe;
    g->addWidget(grpInfoEleveScanSortie, 1, 0);
    shpEleveSorti = new QFrame(page);
    shpEleveSorti->setObjectName(QStringLiteral("shpEleveSorti"));
    shpEleveSorti->setFrameShape(QFrame::Box);
    imgPhotoEleveSortie = ScLibelle(shpEleveSorti, "imgPhotoEleveSortie");
    imgPhotoEleveSortie->setFixedSize(108, 144);
    (new QVBoxLayout(shpEleveSorti))->addWidget(imgPhotoEleveSortie);
    shpEleveSorti->hide();
    g->addWidget(shpEleveSorti, 1, 1);
    cbPhotoEleveSorti = new QCheckBox(QStringLiteral("Photo élève"), page);
    cbPhotoEleveSorti->setObjectName(QStringLiteral("cbPhotoEleveSorti"));
    connect(cbPhotoEleveSorti, &QCheckBox::clicked, this, [this] { edScanZoneEleveSorti->setFocus(); });
    g->addWidget(cbPhotoEleveSorti, 2, 1);
    lblSortieEleve = ScLibelle(page, "lblSortieEleve");
    lblheure4 = ScLibelle(page, "lblheure4");
    g->addWidget(lblSortieEleve, 2, 0);
    g->addWidget(lblheure4, 3, 0);
    g->addWidget(new QLabel(QStringLiteral("Liste des élèves sortis"), page), 4, 0);
    // The reverse of the entry list: it starts with the exits already recorded and grows by one
    // row for a pupil who was not yet in it.
    lstEleveScanSortie =
        ScListe(page, "lstEleveScanSortie", {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe")});
    g->addWidget(lstEleveScanSortie, 5, 0, 1, 2);
    auto *compteur = new QHBoxLayout;
    compteur->addWidget(new QLabel(QStringLiteral("Nombre d'élèves sortis :"), page));
    lblTotEleveSorti = ScLibelle(page, "lblTotEleveSorti", QStringLiteral("0"));
    compteur->addWidget(lblTotEleveSorti);
    compteur->addStretch();
    g->addLayout(compteur, 6, 0, 1, 2);
    return page;
}

QWidget *TFrmScanner::CreePageMidi()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    edCode2 = ScEdit(page, "edCode2");
    g->addWidget(edCode2, 0, 0);
    // This page has no photo, hence the null photo arguments that ScanMidi gives to
    // VideIdentification and Identifie.
    m_identMidi = ScIdentification(page, "PanIdentification2", QStringLiteral("edMidi"));
    PanIdentification2 = m_identMidi.groupe;
    g->addWidget(PanIdentification2, 1, 0);
    auto *horloge = new QHBoxLayout;
    lblHeure2 = ScLibelle(page, "lblHeure2");
    lblDate2 = ScLibelle(page, "lblDate2");
    lblPeriode2 = ScLibelle(page, "lblPeriode2", QStringLiteral("0"));
    horloge->addWidget(lblDate2);
    horloge->addWidget(lblHeure2);
    horloge->addWidget(new QLabel(QStringLiteral("Période:"), page));
    horloge->addWidget(lblPeriode2);
    horloge->addStretch();
    g->addLayout(horloge, 2, 0);
    ListView1 = ScListe(page, "ListView1", {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe")});
    g->addWidget(ListView1, 3, 0, 1, 2);
    auto *compteurs = new QHBoxLayout;
    // Shows the number of rows left in ListView1, the pupils expected but not yet pointed, and not
    // the number first loaded; RefreshMidi keeps both counters.
    lblEleveAbsent = ScLibelle(page, "lblEleveAbsent", QStringLiteral("0"));
    lblElevePresent = ScLibelle(page, "lblElevePresent", QStringLiteral("0"));
    compteurs->addWidget(new QLabel(QStringLiteral("Elèves attendus :"), page));
    compteurs->addWidget(lblEleveAbsent);
    compteurs->addWidget(new QLabel(QStringLiteral("Elèves présents :"), page));
    compteurs->addWidget(lblElevePresent);
    compteurs->addStretch();
    g->addLayout(compteurs, 4, 0, 1, 2);
    return page;
}

QWidget *TFrmScanner::CreePageScanner()
{
    auto *page = new QWidget;
    auto *v = new QVBoxLayout(page);
    PanScannerMemoireTop = new QFrame(page);
    PanScannerMemoireTop->setObjectName(QStringLiteral("PanScannerMemoireTop"));
    auto *haut = new QHBoxLayout(PanScannerMemoireTop);
    lblCable = ScLibelle(PanScannerMemoireTop, "lblCable", QStringLiteral("Cablé"));
    TrackBar1 = new QSlider(Qt::Horizontal, PanScannerMemoireTop);
    TrackBar1->setObjectName(QStringLiteral("TrackBar1"));
    // Two positions: 0 on the "Cablé" side and 1 on the "Distance" side. FormShow moves it to 1
    // for a distant user.
    TrackBar1->setRange(0, 1);
    TrackBar1->setFixedWidth(60);
    lblModeStatut = ScLibelle(PanScannerMemoireTop, "lblModeStatut", QStringLiteral("Distance"));
    btnSynchro = new QPushButton(QStringLiteral("Synchronisation des données"), PanScannerMemoireTop);
    btnSynchro->setObjectName(QStringLiteral("btnSynchro"));
    haut->addWidget(lblCable);
    haut->addWidget(TrackBar1);
    haut->addWidget(lblModeStatut);
    haut->addWidget(btnSynchro);
    haut->addStretch();
    v->addWidget(PanScannerMemoireTop);

    auto *milieu = new QHBoxLayout;
    PanScannerMemoireLeft = new QFrame(page);
    PanScannerMemoireLeft->setObjectName(QStringLiteral("PanScannerMemoireLeft"));
    auto *gauche = new QGridLayout(PanScannerMemoireLeft);
    // The captions beside these buttons are separate labels, so MiseEnPageScanner has to show or
    // hide the button and its label together.
    const auto bouton = [&](const char *nom, const QString &aide, QStyle::StandardPixmap icone) {
        auto *b = new QPushButton(PanScannerMemoireLeft);
        b->setObjectName(QLatin1String(nom));
        b->setToolTip(aide);
        b->setIcon(style()->standardIcon(icone));
        b->setFixedSize(40, 40);
        return b;
    };
    BitBtn1 = bouton("BitBtn1", QStringLiteral("Récupérer les présences scannées"), QStyle::SP_ArrowDown);
    btnValider =
        bouton("btnValider", QStringLiteral("Valider les présences dans Quio"), QStyle::SP_DialogApplyButton);
    btnParam = bouton("btnParam", QStringLiteral("Synchroniser le scanner"), QStyle::SP_BrowserReload);
    lblScanner1 =
        ScLibelle(PanScannerMemoireLeft, "lblScanner1", QStringLiteral("Récupérer les présences scannées"));
    lblScanner2 =
        ScLibelle(PanScannerMemoireLeft, "lblScanner2", QStringLiteral("Valider les présences dans Quio"));
    lblSynchroDateHeure =
        ScLibelle(PanScannerMemoireLeft, "lblSynchroDateHeure", QStringLiteral("Synchroniser le scanner"));
    gauche->addWidget(BitBtn1, 0, 0);
    gauche->addWidget(lblScanner1, 0, 1);
    gauche->addWidget(btnValider, 1, 0);
    gauche->addWidget(lblScanner2, 1, 1);
    gauche->addWidget(btnParam, 2, 0);
    gauche->addWidget(lblSynchroDateHeure, 2, 1);
    gauche->setRowStretch(3, 1);
    // Nothing to validate yet; opening an archive file enables it once the lines are loaded.
    btnValider->setEnabled(false);
    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    PopupMenu3
        ->addAction(QStringLiteral("Ouvrir un fichier archive"), this, &TFrmScanner::Ouvrirunearchive1Click)
        ->setObjectName(QStringLiteral("Ouvrirunearchive1"));
    // The archive command is reached by a right click on this button, while its left click goes to
    // BitBtn1Click. btnParam is arranged in the same way with its own menu.
    BitBtn1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(BitBtn1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu3->popup(BitBtn1->mapToGlobal(p)); });
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1
        ->addAction(QStringLiteral("Resynchroniser le programme"), this,
                    &TFrmScanner::Resynchroniserleprogramme1Click)
        ->setObjectName(QStringLiteral("Resynchroniserleprogramme1"));
    btnParam->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(btnParam, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu1->popup(btnParam->mapToGlobal(p)); });
    connect(btnValider, &QPushButton::clicked, this, &TFrmScanner::btnValiderClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TFrmScanner::BitBtn1Click);
    connect(btnParam, &QPushButton::clicked, this, &TFrmScanner::btnParamClick);
    connect(btnSynchro, &QPushButton::clicked, this, &TFrmScanner::btnSynchroClick);
    milieu->addWidget(PanScannerMemoireLeft);

    auto *droite = new QVBoxLayout;
    bevStatus = new QFrame(page);
    bevStatus->setObjectName(QStringLiteral("bevStatus"));
    bevStatus->setFrameShape(QFrame::StyledPanel);
    auto *statut = new QHBoxLayout(bevStatus);
    imgStatusHT630 = ScLibelle(bevStatus, "imgStatusHT630");
    imgStatusSRD650 = ScLibelle(bevStatus, "imgStatusSRD650");
    imgStatusAndroid = ScLibelle(bevStatus, "imgStatusAndroid");
    // The status pictures and their frame start hidden; the layout leaves no gap for a hidden
    // widget.
    for (QLabel *img : {imgStatusHT630, imgStatusSRD650, imgStatusAndroid}) {
        img->setPixmap(style()->standardIcon(QStyle::SP_DriveHDIcon).pixmap(32, 32));
        img->hide();
        statut->addWidget(img);
    }
    lblStatus = ScLibelle(bevStatus, "lblStatus");
    statut->addWidget(lblStatus, 1);
    bevStatus->hide();
    droite->addWidget(bevStatus);
    PanProgession = new QFrame(page);
    PanProgession->setObjectName(QStringLiteral("PanProgession"));
    auto *progression = new QHBoxLayout(PanProgession);
    progression->addWidget(new QLabel(QStringLiteral("Progression : "), PanProgession));
    lblProgression = ScLibelle(PanProgession, "lblProgression");
    progression->addWidget(lblProgression, 1);
    PanProgession->hide();
    droite->addWidget(PanProgession);
    ListView3 = ScListe(page, "ListView3",
                        {QStringLiteral("Date"), QStringLiteral("Type"), QStringLiteral("Heure"),
                         QStringLiteral("Matricule"), QStringLiteral("Nom de l'élève"),
                         QStringLiteral("Classe"), QStringLiteral("Remarques")});
    ListView3->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView3->setColumnWidth(1, 120);
    ListView3->setColumnWidth(4, 220);
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    PopupMenu2
        ->addAction(QStringLiteral("Enlever l'élève sélectionné"), this,
                    &TFrmScanner::Enleverllveslectionn1Click)
        ->setObjectName(QStringLiteral("Enleverllveslectionn1"));
    // For an item view Qt gives the menu position in the coordinates of the viewport. Mapping it
    // from the list itself would shift the menu by the height of the header.
    connect(ListView3, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenu2->popup(ListView3->viewport()->mapToGlobal(p)); });
    droite->addWidget(ListView3, 1);
    milieu->addLayout(droite, 1);
    v->addLayout(milieu, 1);

    PanScannerMemoireBottom = new QFrame(page);
    PanScannerMemoireBottom->setObjectName(QStringLiteral("PanScannerMemoireBottom"));
    v->addWidget(PanScannerMemoireBottom);

    // Notice that takes the place of the other panels when MiseEnPageScanner finds SCAN_2026 set.
    PanDisabled = new QFrame(page);
    PanDisabled->setObjectName(QStringLiteral("PanDisabled"));
    PanDisabled->setFrameShape(QFrame::StyledPanel);
    auto *avis = new QVBoxLayout(PanDisabled);
    auto *info = new QLabel(QStringLiteral("Information"), PanDisabled);
    QFont f = info->font();
    f.setBold(true);
    info->setFont(f);
    avis->addWidget(info);
    auto *texte =
        new QLabel(QStringLiteral("La fonction de synchronisation des scanners à mémoire est désormais "
                                  "disponible à partir de l'icône \"Scanner\" dans l'onglet \"Absences\""),
                   PanDisabled);
    texte->setWordWrap(true);
    avis->addWidget(texte);
    avis->addStretch();
    PanDisabled->hide();
    v->addWidget(PanDisabled, 1);
    return page;
}

QWidget *TFrmScanner::CreePageRecapMidi()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    g->addWidget(new QLabel(QStringLiteral("Afficher les élèves :"), page), 0, 0);
    cmbAffichage = new QComboBox(page);
    cmbAffichage->setObjectName(QStringLiteral("cmbAffichage"));
    cmbAffichage->addItems({QStringLiteral("Absent pendant le temps de midi"),
                            QStringLiteral("Présent pendant le temps de midi"),
                            QStringLiteral("Attendu pendant le temps de midi")});
    // Starts with no view chosen, so ListView4 stays empty until the user picks one;
    // cmbAffichageChange does nothing for index -1.
    cmbAffichage->setCurrentIndex(-1);
    g->addWidget(cmbAffichage, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("en date du :"), page), 0, 2);
    dtDate = ScDate(page, "dtDate");
    g->addWidget(dtDate, 0, 3);
    btnMoins = new QToolButton(page);
    btnMoins->setObjectName(QStringLiteral("btnMoins"));
    btnMoins->setText(QStringLiteral("P"));
    btnMoins->setToolTip(QStringLiteral("Indiquer la présence de l'élève"));
    g->addWidget(btnMoins, 0, 4);
    ListView4 = ScListe(page, "ListView4", {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe")});
    g->addWidget(ListView4, 1, 0, 1, 5);
    g->addWidget(new QLabel(QStringLiteral("Nombre total d'élève :"), page), 2, 0);
    lblTotal = ScLibelle(page, "lblTotal", QStringLiteral("0"));
    g->addWidget(lblTotal, 2, 1);
    // activated reports a choice made by the user, even of the entry already shown, so picking it
    // again reloads the list. A change made from code does not trigger it.
    connect(cmbAffichage, &QComboBox::activated, this, &TFrmScanner::cmbAffichageChange);
    // A new day reloads the view in force through the same handler.
    connect(dtDate, &QDateEdit::dateChanged, this, &TFrmScanner::cmbAffichageChange);
    connect(btnMoins, &QToolButton::clicked, this, &TFrmScanner::btnMoinsClick);
    return page;
}

QWidget *TFrmScanner::CreePageRepas()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    g->addWidget(
        new QLabel(QStringLiteral("Afficher la liste les élèves présents aux repas en date du :"), page), 0,
        0);
    dtDateRepas = ScDate(page, "dtDateRepas");
    g->addWidget(dtDateRepas, 0, 1);
    ListView5 = ScListe(page, "ListView5", {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe")});
    ListView5->setContextMenuPolicy(Qt::CustomContextMenu);
    PopupMenuRepas = new QMenu(this);
    PopupMenuRepas->setObjectName(QStringLiteral("PopupMenuRepas"));
    PopupMenuRepas
        ->addAction(QStringLiteral("Enlever l'élève sélectionné"), this, &TFrmScanner::MenuItem1Click)
        ->setObjectName(QStringLiteral("MenuItem1"));
    // The menu opens even with no row selected; MenuItem1Click tests for a pupil before it does
    // anything.
    connect(ListView5, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { PopupMenuRepas->popup(ListView5->viewport()->mapToGlobal(p)); });
    g->addWidget(ListView5, 1, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Nombre total d'élève :"), page), 2, 0);
    lblTotalEleveRepas = ScLibelle(page, "lblTotalEleveRepas", QStringLiteral("0"));
    g->addWidget(lblTotalEleveRepas, 2, 1);
    connect(dtDateRepas, &QDateEdit::dateChanged, this, &TFrmScanner::dtDateRepasChange);
    return page;
}

QWidget *TFrmScanner::CreePageEntrees()
{
    auto *page = new QWidget;
    auto *g = new QGridLayout(page);
    g->addWidget(
        new QLabel(QStringLiteral("Afficher la liste les élèves entrés dans l'école en date du :"), page), 0,
        0);
    dtEntree = ScDate(page, "dtEntree");
    g->addWidget(dtEntree, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Liste des élèves absents"), page), 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Liste des élèves présents"), page), 1, 1);
    // ListView6 receives the absent pupils with their pointers; ListView7 receives the present
    // ones as text alone.
    ListView6 = ScListe(page, "ListView6", {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe")});
    ListView7 = ScListe(page, "ListView7", {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe")});
    g->addWidget(ListView6, 2, 0);
    g->addWidget(ListView7, 2, 1);
    auto *compteurs = new QHBoxLayout;
    lblTotalElevePresent = ScLibelle(page, "lblTotalElevePresent", QStringLiteral("0"));
    lblTotalEleveAbsent = ScLibelle(page, "lblTotalEleveAbsent", QStringLiteral("0"));
    compteurs->addWidget(new QLabel(QStringLiteral("Nombre d'élèves présents :"), page));
    compteurs->addWidget(lblTotalElevePresent);
    compteurs->addWidget(new QLabel(QStringLiteral("Nombre d'élèves absents :"), page));
    compteurs->addWidget(lblTotalEleveAbsent);
    compteurs->addStretch();
    g->addLayout(compteurs, 3, 0, 1, 2);
    connect(dtEntree, &QDateEdit::dateChanged, this, &TFrmScanner::dtEntreeChange);
    return page;
}

// ---------------------------------------------------------------- opening

void TFrmScanner::SetEcole(TEcole *ecole, const QString &codeUser)
{
    // Stores the values and nothing more. The objects that depend on them are made by ChargeAnnee,
    // so this must come before FormShow.
    m_ecole = ecole;
    m_codeUser = codeUser;
}

// Opens or reopens the window. ChargeAnnee has to run before the first Timer1Timer, because the
// period is read from m_integration, and MiseEnPageScanner comes after TYPE_SCAN has been set for
// this workstation.
void TFrmScanner::FormShow()
{
    RegisterMessageReceiver(this);
    if (CurrentUser.Distant)
        TrackBar1->setValue(1);
    PageControl1->setCurrentWidget(TabRetards);
    GlobalParams.TYPE_SCAN = TypeScannerPoste(GlobalParams.TYPE_SCAN);
    ChargeAnnee();
    Timer1Timer();
    Timer1->start();
    const TDateTime aujourdhui = DateOnly(Clock::Now());
    lblDate2->setText(FormatDateLong(aujourdhui));
    edCode->setFocus();
    // Caps Lock is dealt with at the first opening alone. The state is optional: when it cannot be
    // read, or the lock is already on, nothing is changed and the destructor has nothing to
    // restore.
    if (!m_ouvert) {
        const std::optional<bool> caps = IsCapsLockOn();
        if (caps && !*caps) {
            SetCapsLock(true);
            m_capsLockEteint = true;
        }
    }
    m_ouvert = true;
    MiseEnPageScanner();
}

// What depends on the year: the buttons, today's register, the lists.
void TFrmScanner::ChargeAnnee()
{
    const TDateTime aujourdhui = DateOnly(Clock::Now());
    AjouteBoutonsJustificatifs();
    // setDate would emit dateChanged and start the recap loads for pages that are not even
    // displayed. The blockers hold until the end of the method; PageControl1Change loads what the
    // visible page needs.
    const QSignalBlocker b1(dtDate), b2(dtDateRepas), b3(dtEntree);
    for (QDateEdit *d : {dtDate, dtDateRepas, dtEntree})
        d->setDate(aujourdhui.ToDate());
    // A new service for each school object; any previous one is destroyed by the assignment. With
    // no school it is null, which the entry, exit and integration methods test for.
    m_integration = m_ecole ? std::make_unique<TIntegrationScans>(m_ecole, m_codeUser) : nullptr;
    // Forgets the cached day. Without this LoadRecapEntrees would see the same date, return early
    // and leave its two lists empty after a change of year.
    m_entreeSortieRecap.reset();
    lblRetard->setText(QStringLiteral("Arrivées tardives du ") + FormatDateFull(aujourdhui));
    lblEntreeEleve->setText(QStringLiteral("Entrées du ") + FormatDateFull(aujourdhui));
    lblSortieEleve->setText(QStringLiteral("Sorties du ") + FormatDateFull(aujourdhui));
    // Besides removing pupil pointers, emptying ListView1 and ListView5 has a second effect:
    // PageControl1Change reloads those two when they have no rows.
    for (QTreeWidget *l : {ListView1, ListView4, ListView5, ListView6, ListView7, lstEleveAttenduScanEntree,
                           lstEleveScanSortie})
        l->clear();
    // The scan lines hold pupil pointers of their own, so they are dropped along with the rows
    // that display them.
    m_lignes.clear();
    ListView3->clear();
    RefreshRetards(lstEleveRetard);
}

// Rebuilds the reason buttons from the school's models, keeping btnRetard. The former buttons
// carry pointers to the former models, so they must go even when the new school has the same set.
void TFrmScanner::AjouteBoutonsJustificatifs()
{
    QWidget *barre = ScrollBox1->widget();
    // buttons() returns a copy of the list, which allows removing from the group inside the loop.
    for (QAbstractButton *b : groupeJustificatifs->buttons())
        if (b != btnRetard) {
            groupeJustificatifs->removeButton(b);
            delete b;
        }
    // The button just deleted may have been the checked one; this brings the bar back to a plain
    // late arrival.
    btnRetard->setChecked(true);
    if (!m_ecole)
        return;
    // Place 0 belongs to btnRetard, so the models start at place 1.
    int n = 1;
    TModeleJustificatifs *modeles = m_ecole->GetModeleJustificatifs();
    for (int i = 0; i < modeles->Count(); ++i) {
        TModeleJustificatif *m = modeles->GetItem(i);
        // These two models get no button. Since n advances where a button is placed, skipping one
        // leaves no hole in the bar.
        if (m->Id == kModelePresent || m->Id == kModelePresentRepas)
            continue;
        auto *b = new QToolButton(barre);
        b->setObjectName(QStringLiteral("btnModele%1").arg(m->Id));
        b->setText(m->Code);
        b->setToolTip(m->Libelle);
        b->setCheckable(true);
        // With n at 1 the button starts at 10 + 23 = 33, the next at 56: 20 pixels of button and 3
        // of gap.
        b->setGeometry(10 + 23 * n++, 4, 20, 20);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setStyleSheet(QStringLiteral("color: %1").arg(CouleurModele(m->Couleur).name()));
        // The link back to the model, read by FindPushedButtonJustificatif. The model stays the
        // property of the school.
        b->setProperty("modele", QVariant::fromValue<void *>(m));
        groupeJustificatifs->addButton(b);
        // A child added to a parent that is already visible stays hidden until it is shown, which
        // is the case when the year changes with the window open.
        b->show();
    }
    // n is now one past the last place. With 20 buttons added it is 21, giving 523 pixels for a
    // last button that ends at 490; up to 14 buttons the minimum of 400 applies.
    barre->resize(std::max(400, 23 * n + 40), 28);
}

// Chooses the controls of the memory-scanner page from three settings. NEW_SCAN swaps the three
// separate buttons for the single synchronisation button and its slider, TYPE_SCAN 0 adds the
// scanner synchronisation when NEW_SCAN is off, and SCAN_2026 overrides both.
void TFrmScanner::MiseEnPageScanner()
{
    const bool terminal = GlobalParams.TYPE_SCAN == 0;
    const bool nouveau = GlobalParams.NEW_SCAN;
    btnSynchro->setVisible(nouveau);
    BitBtn1->setVisible(!nouveau);
    btnValider->setVisible(!nouveau);
    btnParam->setVisible(!nouveau && terminal);
    lblSynchroDateHeure->setVisible(!nouveau && terminal);
    lblScanner1->setVisible(!nouveau);
    lblScanner2->setVisible(!nouveau);
    lblCable->setVisible(nouveau);
    TrackBar1->setVisible(nouveau);
    lblModeStatut->setVisible(nouveau);
    PanScannerMemoireTop->setFixedHeight(nouveau ? 113 : 17);
    // Applied after the visibility of the single controls: hiding a parent panel hides its
    // children whatever was set on them above.
    const bool desactive = GlobalParams.SCAN_2026;
    for (QWidget *w :
         {static_cast<QWidget *>(PanScannerMemoireTop), static_cast<QWidget *>(PanScannerMemoireLeft),
          static_cast<QWidget *>(PanScannerMemoireBottom), static_cast<QWidget *>(ListView3)})
        w->setVisible(!desactive);
    if (desactive) {
        lblScanner1->hide();
        lblScanner2->hide();
    }
    PanDisabled->setVisible(desactive);
}

// Besides the timer, FormShow, ScanRetard and ScanMidi call this directly, so that m_periode
// belongs to the moment of the scan and not to a tick up to a second old.
void TFrmScanner::Timer1Timer()
{
    const TDateTime maintenant = Clock::Now();
    const QString heure = maintenant.ToTime().toString(QStringLiteral("hh:mm:ss"));
    for (QLabel *l : {lblHeure, lblHeure2, lblheure3, lblheure4})
        l->setText(heure);
    // Period 0 means no current period, and is also the result without a school or after closing;
    // ScanRetard and ScanMidi both refuse it.
    m_periode = m_integration ? m_integration->PeriodesCours().GetPeriodeCourante(maintenant) : 0;
    lblPeriode->setText(QString::number(m_periode));
    lblPeriode2->setText(QString::number(m_periode));
}

// Loads the page that comes to the front and puts the cursor in its scan field, if it has one,
// ready for a card. The index is ignored in favour of the current widget, which lets customEvent
// call it to refresh the page in place.
void TFrmScanner::PageControl1Change(int)
{
    QWidget *page = PageControl1->currentWidget();
    if (page == TabRetards) {
        RefreshRetards(lstEleveRetard);
        edCode->setFocus();
    } else if (page == TabScanEntree) {
        // Lets the new tab be drawn before the loading holds up the event loop; the same call
        // precedes the other loads below.
        QCoreApplication::processEvents();
        LoadAttendusEntree(lstEleveAttenduScanEntree);
        ShowCompteursEntree();
        edScanZoneElevePresent->setFocus();
    } else if (page == TabScanSortie) {
        QCoreApplication::processEvents();
        LoadSorties(lstEleveScanSortie);
        edScanZoneEleveSorti->setFocus();
    } else if (page == TabMidi) {
        // Loaded when empty and otherwise left as it is, so that going to another tab and back
        // keeps the pupils already struck off and the starting number behind the counters.
        if (ListView1->topLevelItemCount() == 0) {
            QCoreApplication::processEvents();
            LoadAttendusMidi(ListView1, DateOnly(Clock::Now()));
            RefreshMidi();
        }
        edCode2->setFocus();
    } else if (page == TabRepas) {
        // The meal list is also kept between visits; a change of date reloads it through
        // dtDateRepasChange.
        if (ListView5->topLevelItemCount() == 0) {
            QCoreApplication::processEvents();
            LoadRecapRepas();
        }
    } else if (page == TabEntree) {
        // Called at every visit, but LoadRecapEntrees returns at once if the day shown is already
        // loaded.
        QCoreApplication::processEvents();
        LoadRecapEntrees();
    }
}

// Releases the services while the window object may live on. From here m_integration is null and
// the entry and exit scans do nothing; a new FormShow builds it again.
void TFrmScanner::closeEvent(QCloseEvent *event)
{
    Timer1->stop();
    m_integration.reset();
    m_entreeSortieRecap.reset();
    QWidget::closeEvent(event);
}

// Turns Enter in a scan field into the matching scan. Returning true swallows the key; returning
// false lets it reach the field, as needed for the characters of a code.
bool TFrmScanner::eventFilter(QObject *objet, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(objet, event);
    const int touche = static_cast<QKeyEvent *>(event)->key();
    const bool entree = touche == Qt::Key_Return || touche == Qt::Key_Enter;
    // On the midday page a key other than Enter first brings the list and counters up to date,
    // then is typed normally, so presences recorded elsewhere appear as the next code is entered.
    if (objet == edCode2 && !entree) {
        RefreshMidi();
        return false;
    }
    if (!entree)
        return false;
    if (objet == edCode)
        ScanRetard();
    else if (objet == edScanZoneElevePresent)
        ScanEntree();
    else if (objet == edScanZoneEleveSorti)
        ScanSortie();
    else if (objet == edCode2)
        ScanMidi();
    else
        return false;
    return true;
}

// Receives three kinds of messages: the print choice, which carries its own data and is recognised
// by FromEvent, the print request, and the change of year. Anything else goes to the base class.
void TFrmScanner::customEvent(QEvent *event)
{
    if (const TPrintChoiceMessage *choix = TPrintChoiceMessage::FromEvent(event)) {
        OnPrintReport(*choix);
        return;
    }
    if (event->type() == static_cast<QEvent::Type>(MSG_IMPRESSION)) {
        OnPrintRequest();
        return;
    }
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        // The old year object is gone already: nothing of it is kept, the
        // window takes the year the main window shows now.
        if (TFrmMain *main = TFrmMain::Instance()) {
            m_ecole = main->Ecole();
            ChargeAnnee();
            // ChargeAnnee has just emptied the lists and no tab change will occur, so the visible
            // page is reloaded by hand.
            PageControl1Change(PageControl1->currentIndex());
        }
        return;
    }
    QWidget::customEvent(event);
}

// ---------------------------------------------------------------- desk scans

TEleve *TFrmScanner::EleveScanne(QLineEdit *edit, bool bip)
{
    // Common entry check of the four desk scans: it returns the pupil, or null after telling the
    // user why. The entry and exit pages pass bip as true: they sound a beep on a bad code and
    // clear the field when the user lacks the right to modify; the other two leave the text.
    if (!CheckDroitModification(m_ecole, nullptr, m_codeUser)) {
        if (bip)
            edit->clear();
        return nullptr;
    }
    // A card's code is letters and digits; anything else is a misread.
    static const QRegularExpression lisible(QStringLiteral("^[A-Za-z0-9]+$"));
    // Spaces around the code are dropped before the test, so " 12345 " is accepted as 12345,
    // whereas "12-345" or an empty field is refused.
    const QString code = edit->text().trimmed();
    if (!lisible.match(code).hasMatch()) {
        if (bip)
            QApplication::beep();
        ShowInfo(QStringLiteral("Le code élève semble incorrect !"));
        edit->setFocus();
        // The refused code is left selected, so the next card read replaces it instead of being
        // added to it.
        edit->selectAll();
        return nullptr;
    }
    TEleve *eleve = ChercheEleveScan(m_ecole, code);
    if (!eleve) {
        if (bip) {
            QApplication::beep();
            ShowError(QStringLiteral("Eleve non trouvé !"));
        } else {
            ShowInfo(QStringLiteral("Eleve non trouvé !"));
        }
        edit->setFocus();
        edit->selectAll();
        return nullptr;
    }
    eleve->GetEtude();
    return eleve;
}

// Fills one page's identification fields. A page without photos passes null for photo, image and
// cadre, which are not touched unless the box exists and is checked.
void TFrmScanner::Identifie(TEleve *eleve, QLineEdit *matricule, QLineEdit *nom, QLineEdit *prenom,
                            QLineEdit *classe, QCheckBox *photo, QLabel *image, QFrame *cadre)
{
    matricule->setText(eleve->GetMatricule());
    nom->setText(eleve->GetNomMajuscule());
    prenom->setText(eleve->PRENOM);
    classe->setText(ScClasse(eleve));
    if (photo && photo->isChecked()) {
        QImage img;
        // With no usable picture the frame is hidden, so that the face of the previous pupil does
        // not stay beside the new name.
        if (!eleve->GetPhoto(img) || img.isNull()) {
            image->clear();
            cadre->hide();
        } else {
            // Stretched to the exact size of the label, 108 by 144, without keeping the
            // proportions of the original.
            image->setPixmap(QPixmap::fromImage(
                img.scaled(image->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
            cadre->show();
        }
    }
}

// Called at the start of an entry, exit or midday scan, before the code is checked, so a refused
// card does not leave the previous pupil on screen. Null image and frame are accepted for the
// midday page.
void TFrmScanner::VideIdentification(QFrame *groupe, QLabel *image, QFrame *cadre)
{
    for (QLineEdit *e : groupe->findChildren<QLineEdit *>())
        e->clear();
    if (image)
        image->clear();
    if (cadre)
        cadre->hide();
}

// Null means that no model applies: either btnRetard is the checked button or none is. The pointer
// is the one stored by AjouteBoutonsJustificatifs.
TModeleJustificatif *TFrmScanner::FindPushedButtonJustificatif() const
{
    QAbstractButton *b = groupeJustificatifs->checkedButton();
    if (!b || b == btnRetard)
        return nullptr;
    return static_cast<TModeleJustificatif *>(b->property("modele").value<void *>());
}

// Records a scan on the late-arrivals page as a late arrival, or as what the checked model says.
// The order is pupil, period, optional remark, optional number, then the register; a failure
// before AddAbsence leaves the register without the entry.
void TFrmScanner::ScanRetard()
{
    if (!m_ecole)
        return;
    TEleve *eleve = EleveScanne(edCode, false);
    if (!eleve)
        return;
    Identifie(eleve, edCodeEleve, edNom, edPrenom, edClasse, cbPhotoEleveRetard, imgEleveRetard,
              shpEleveRetard);
    edCode->clear();
    const TDateTime maintenant = Clock::Now();
    const TDateTime aujourdhui = DateOnly(maintenant);
    // The register has no period 0: before the first period nothing is
    // recorded, as for the memory scanners' late arrivals.
    Timer1Timer();
    if (m_periode <= 0) {
        ShowInfo(kMessageRetardHorsPeriodes);
        return;
    }
    TAbsences *absences = eleve->GetAbsences();
    // Late arrival unless a model of type 2 turns it into a presence. A model of another type
    // keeps the late kind and adds its justification.
    int kind = kRetard;
    TJustificatifAbsence *justificatif = nullptr;
    if (!btnRetard->isChecked()) {
        if (TModeleJustificatif *modele = FindPushedButtonJustificatif()) {
            if (modele->Type == 2)
                kind = kPresent;
            QString remarques;
            if (cbRemarque->isChecked()) {
                TFrmInfoAbsence dlg(this);
                TDemandeJustificatif d;
                d.retardParDefaut = modele->DefautRetard;
                d.du = d.au = aujourdhui;
                d.remarques = true;
                // The range is extended to today before the list is read, so that the
                // justifications of the day are there for the dialog to show.
                absences->ExtendRange(aujourdhui, aujourdhui);
                d.existants = absences->GetJustificatifs();
                dlg.InitSaisie(d);
                // Cancelled: nothing is recorded.
                if (ShowModal(dlg) != QDialog::Accepted)
                    return;
                remarques = dlg.Reponse().remarques;
            }
            int numero = 0;
            if (modele->Numerote) {
                // Asked for when the model is numbered, after the dialog, so a cancelled remark
                // does not request a number. A negative answer ends the scan with nothing
                // recorded; other models keep 0.
                numero = m_ecole->GetNumeroJustificatif(eleve->ELEVE_ID);
                if (numero < 0)
                    return;
            }
            justificatif = absences->NewJustificatif(modele, numero, remarques, m_codeUser);
        }
    }
    try {
        // One period of one day: start and end are both today. The arrival time goes with a late
        // arrival alone, so a scan at 08:17 stores 08:17, while a presence gets an empty time.
        absences->AddAbsence(kSelPeriode, m_periode, aujourdhui, aujourdhui, kind, justificatif,
                             kind == kRetard ? TimeOfHourMinute(maintenant) : TDateTime(), 0);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    // Matches GetAbsences above. It comes after the catch, so the absences are released after a
    // failed recording too.
    eleve->ReleaseAbsences();
    RefreshRetards(lstEleveRetard);
}

// Rebuilds the list from the register for today rather than adding the last scan, so it shows what
// was really recorded, including late arrivals entered from elsewhere.
void TFrmScanner::RefreshRetards(QTreeWidget *liste)
{
    liste->clear();
    if (!m_ecole)
        return;
    const TDateTime aujourdhui = DateOnly(Clock::Now());
    QStringList ids, periodes;
    // Fills two parallel lists: ids.at(i) and periodes.value(i) describe the same late arrival.
    // value() gives an empty text if the second list is shorter.
    m_ecole->GetAbsencesGlobale()->GetRetards(ids, periodes, aujourdhui, aujourdhui);
    for (int i = 0; i < ids.size(); ++i)
        if (TEleve *e = m_ecole->GetEleveById(ids.at(i).toInt()))
            ScLigne(liste, e, {e->GetNomPrenom(), ScClasse(e), periodes.value(i)});
    // Counts the late arrivals of the register, including an id that GetEleveById could not
    // resolve and that therefore has no row.
    lblTotEleveRetard->setText(QString::number(ids.size()));
    // The end of the list is brought into view, which matters once the day has more rows than the
    // page can show.
    if (liste->topLevelItemCount() > 0)
        liste->scrollToItem(liste->topLevelItem(liste->topLevelItemCount() - 1));
}

// Records an entry and moves the pupil from expected to present. The field is cleared before the
// entry is added, so the page is ready for the next card whatever the outcome.
void TFrmScanner::ScanEntree()
{
    VideIdentification(grpInfoEleveScanPresence, imgPhotoElevePresent, shpElevePresent);
    if (!m_ecole || !m_integration)
        return;
    TEleve *eleve = EleveScanne(edScanZoneElevePresent, true);
    if (!eleve)
        return;
    Identifie(eleve, m_identEntree.matricule, m_identEntree.nom, m_identEntree.prenom, m_identEntree.classe,
              cbPhotoElevePresent, imgPhotoElevePresent, shpElevePresent);
    edScanZoneElevePresent->clear();
    if (!m_integration->EntreeSortie().AddEntree(eleve->ELEVE_ID, TimeOfHourMinute(Clock::Now())))
        return; // entered already: the counters stay
    // A pupil outside the expected list is entered all the same, but the counters do not move. For
    // one in the list, 120 expected and 30 present become 119 and 31.
    for (int i = 0; i < lstEleveAttenduScanEntree->topLevelItemCount(); ++i)
        if (ScEleveDe(lstEleveAttenduScanEntree->topLevelItem(i)) == eleve) {
            delete lstEleveAttenduScanEntree->takeTopLevelItem(i);
            --m_attendusEntree;
            ++m_entres;
            ShowCompteursEntree();
            break;
        }
}

// Starts the counters again from the recorded entries, so they agree with the service after a tab
// change even if scans were made in between. Without a school both are zero.
void TFrmScanner::LoadAttendusEntree(QTreeWidget *liste)
{
    liste->clear();
    m_attendusEntree = m_entres = 0;
    if (!m_ecole || !m_integration)
        return;
    const TRecapEntrees recap = RecapEntrees(*m_ecole, m_integration->EntreeSortie(), true);
    for (TEleve *e : recap.Absents)
        ScLigne(liste, e, {e->GetNomPrenom(), ScClasse(e)});
    m_entres = recap.Entres;
    // Counts the rows actually made; ScanEntree then lowers this number with each row it removes.
    m_attendusEntree = liste->topLevelItemCount();
}

void TFrmScanner::ShowCompteursEntree()
{
    lblTotEleveAttendu->setText(QString::number(m_attendusEntree));
    lblTotElevePresent->setText(QString::number(m_entres));
    // The expected pupils still missing: those not yet entered.
    lblTotEleveAbsent->setText(QString::number(m_attendusEntree));
}

void TFrmScanner::ScanSortie()
{
    VideIdentification(grpInfoEleveScanSortie, imgPhotoEleveSortie, shpEleveSorti);
    if (!m_ecole || !m_integration)
        return;
    TEleve *eleve = EleveScanne(edScanZoneEleveSorti, true);
    if (!eleve)
        return;
    Identifie(eleve, m_identSortie.matricule, m_identSortie.nom, m_identSortie.prenom, m_identSortie.classe,
              cbPhotoEleveSorti, imgPhotoEleveSortie, shpEleveSorti);
    edScanZoneEleveSorti->clear();
    const TDateTime maintenant = Clock::Now();
    const TDateTime aujourdhui = DateOnly(maintenant);
    const TDateTime heure = TimeOfHourMinute(maintenant);
    // Both recordings share the try block: if either fails, the message is shown and the list and
    // total below are left unchanged.
    try {
        m_integration->EntreeSortie().SetHeureSortie(eleve->ELEVE_ID, aujourdhui, heure);
        m_integration->AddSortie(eleve, heure, aujourdhui);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // A second exit by the same pupil goes through the recording again but gets no second row, so
    // the total counts pupils and not scans.
    for (int i = 0; i < lstEleveScanSortie->topLevelItemCount(); ++i)
        if (ScEleveDe(lstEleveScanSortie->topLevelItem(i)) == eleve)
            return;
    ScLigne(lstEleveScanSortie, eleve, {eleve->GetNomPrenom(), ScClasse(eleve)});
    lblTotEleveSorti->setText(QString::number(lstEleveScanSortie->topLevelItemCount()));
}

// Lists the exits held by the entry and exit service, skipping ids that match no pupil. The total
// is written in every case, so it returns to 0 without a school.
void TFrmScanner::LoadSorties(QTreeWidget *liste)
{
    liste->clear();
    if (m_ecole && m_integration) {
        QStringList ids;
        m_integration->EntreeSortie().ListSorties(ids);
        for (const QString &id : ids)
            if (TEleve *e = m_ecole->GetEleveById(id.toInt()))
                ScLigne(liste, e, {e->GetNomPrenom(), ScClasse(e)});
    }
    lblTotEleveSorti->setText(QString::number(liste->topLevelItemCount()));
}

// Records a presence during the midday break. Every way out refreshes the list and counters except
// a scan outside the break, which shows a message and changes nothing.
void TFrmScanner::ScanMidi()
{
    VideIdentification(PanIdentification2, nullptr, nullptr);
    if (!m_ecole) {
        RefreshMidi();
        return;
    }
    TEleve *eleve = EleveScanne(edCode2, false);
    if (!eleve) {
        RefreshMidi();
        return;
    }
    Timer1Timer();
    // The midday break is made of periods 5 and 6; for any other, including 0, the code stays
    // selected in the field and the identification stays empty.
    if (m_periode != 5 && m_periode != 6) {
        ShowInfo(QStringLiteral("Vous êtes situé en dehors de la période de midi !"));
        edCode2->setFocus();
        edCode2->selectAll();
        return;
    }
    Identifie(eleve, m_identMidi.matricule, m_identMidi.nom, m_identMidi.prenom, m_identMidi.classe, nullptr,
              nullptr, nullptr);
    edCode2->clear();
    const TDateTime aujourdhui = DateOnly(Clock::Now());
    TModeleJustificatif *midi = m_ecole->GetModeleJustificatifs()->GetModeleMidi();
    TAbsences *absences = eleve->GetAbsences();
    try {
        // A school without a midday model still gets the presence, with no justification attached.
        TJustificatifAbsence *j = midi ? absences->NewJustificatif(midi, 0, QString(), m_codeUser) : nullptr;
        absences->AddAbsence(kSelPeriode, m_periode, aujourdhui, aujourdhui, kPresent, j, TDateTime(), 0);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    eleve->ReleaseAbsences();
    RefreshMidi();
}

// Serves both the midday page, for today, and ListView4, for the chosen day. m_attendusMidi is
// updated for ListView1 alone, so consulting another day does not upset the counters of the
// current scan.
void TFrmScanner::LoadAttendusMidi(QTreeWidget *liste, TDateTime date)
{
    liste->clear();
    if (!m_ecole)
        return;
    for (TEleve *e : ElevesAttendusMidi(*m_ecole, date))
        ScLigne(liste, e, {e->GetNomPrenom(), ScClasse(e)});
    if (liste == ListView1)
        m_attendusMidi = liste->topLevelItemCount();
}

// Strikes off the pupils who have now been pointed for midday, by asking about each pupil rather
// than about the last scan. It relies on m_attendusMidi, which LoadAttendusMidi sets.
void TFrmScanner::RefreshMidi()
{
    const TDateTime aujourdhui = DateOnly(Clock::Now());
    // Goes from the last row to the first because removing a row shifts those after it.
    for (int i = ListView1->topLevelItemCount() - 1; i >= 0; --i) {
        TEleve *e = ScEleveDe(ListView1->topLevelItem(i));
        if (e && EstPointeMidi(*e, aujourdhui))
            delete ListView1->takeTopLevelItem(i);
    }
    // Presents are found by difference: with 80 pupils loaded and 53 rows left, 27 are present.
    m_presentsMidi = m_attendusMidi - ListView1->topLevelItemCount();
    lblElevePresent->setText(QString::number(m_presentsMidi));
    lblEleveAbsent->setText(QString::number(ListView1->topLevelItemCount()));
}

// ---------------------------------------------------------------- recapitulations

void TFrmScanner::cmbAffichageChange()
{
    // The cases follow the order in which CreePageRecapMidi adds the entries; OnPrintRequest,
    // OnPrintReport and the report titles also use these indexes.
    switch (cmbAffichage->currentIndex()) {
    case 0:
        LoadRecapMidiAbsents();
        break;
    case 1:
        LoadRecapMidiPresents();
        break;
    case 2:
        LoadRecapMidiAttendus();
        break;
    default:
        return;
    }
    lblTotal->setText(QString::number(ListView4->topLevelItemCount()));
}

// Starts from the expected pupils and removes those present, walking backwards as rows are
// deleted. The two lists are matched by pupil pointer.
void TFrmScanner::LoadRecapMidiAbsents()
{
    LoadAttendusMidi(ListView4, ScJour(dtDate));
    if (!m_ecole)
        return;
    const QList<TEleve *> presents = ElevesPresentsMidi(*m_ecole, ScJour(dtDate));
    for (int i = ListView4->topLevelItemCount() - 1; i >= 0; --i) {
        QTreeWidgetItem *item = ListView4->topLevelItem(i);
        if (presents.contains(ScEleveDe(item)))
            delete ListView4->takeTopLevelItem(i);
        else
            item->setCheckState(0, Qt::Unchecked);
    }
}

// Taken straight from the presences of the day, so a pupil who was present without being expected
// appears here too.
void TFrmScanner::LoadRecapMidiPresents()
{
    ListView4->clear();
    if (!m_ecole)
        return;
    for (TEleve *e : ElevesPresentsMidi(*m_ecole, ScJour(dtDate)))
        ScLigne(ListView4, e, {e->GetNomPrenom(), ScClasse(e)});
}

void TFrmScanner::LoadRecapMidiAttendus()
{
    LoadAttendusMidi(ListView4, ScJour(dtDate));
}

void TFrmScanner::btnMoinsClick()
{
    QList<int> coches;
    // The test on CheckStateRole leaves out rows without a tick box. In the views of present or
    // expected pupils nothing is collected and the message below is shown.
    for (int i = 0; i < ListView4->topLevelItemCount(); ++i)
        if (ListView4->topLevelItem(i)->data(0, Qt::CheckStateRole).isValid() &&
            ListView4->topLevelItem(i)->checkState(0) == Qt::Checked)
            coches << i;
    if (coches.isEmpty()) {
        ShowInfo(QStringLiteral("Veuillez cocher un ou plusieurs élèves présent"));
        return;
    }
    // The presence goes on the day shown, the one the list is about.
    const TDateTime jour = ScJour(dtDate);
    // From the highest index down, so the remaining ones stay valid: with rows 2, 5 and 9 ticked,
    // removing 9 does not move 5 or 2.
    for (int k = int(coches.size()) - 1; k >= 0; --k) {
        QTreeWidgetItem *item = ListView4->topLevelItem(coches.at(k));
        try {
            // One pupil is passed at a time and the result is the number marked, so the row goes
            // when the presence was recorded and stays otherwise.
            if (MarquePresentsMidi({ScEleveDe(item)}, jour) == 1)
                delete ListView4->takeTopLevelItem(coches.at(k));
        } catch (const Exception &e) {
            // An error ends the loop. The pupils already marked keep their presence and are gone
            // from the list; the others remain ticked.
            ShowError(e.Message());
            break;
        }
    }
    lblTotal->setText(QString::number(ListView4->topLevelItemCount()));
}

// RepasScans() may be null, in which case the list is empty and the total 0, just as without a
// school.
void TFrmScanner::LoadRecapRepas()
{
    ListView5->clear();
    if (m_ecole && RepasScans()) {
        QList<TEleve *> eleves;
        RepasScans()->PresencesRepas(m_ecole, eleves, ScJour(dtDateRepas));
        for (TEleve *e : eleves)
            ScLigne(ListView5, e, {e->GetNomPrenom(), ScClasse(e)});
    }
    lblTotalEleveRepas->setText(QString::number(ListView5->topLevelItemCount()));
}

void TFrmScanner::dtDateRepasChange()
{
    LoadRecapRepas();
}

void TFrmScanner::MenuItem1Click()
{
    QTreeWidgetItem *item = ListView5->currentItem();
    TEleve *eleve = ScEleveDe(item);
    if (!eleve || !m_ecole || !RepasScans())
        return;
    // The question names the pupil, and a refusal leaves both the meal and its row. The date used
    // is the one shown on the page, which is the day of the list.
    if (!AskConfirmation(QStringLiteral("Confirmez-vous la suppression du repas de l'élève %1 ?")
                             .arg(eleve->GetNomPrenom())))
        return;
    try {
        RepasScans()->SupprimePresenceRepas(m_ecole, eleve, ScJour(dtDateRepas));
    } catch (const std::exception &e) {
        // The meal stays: so does its row.
        const auto *quio = dynamic_cast<const Exception *>(&e);
        // The program's own exceptions carry their text in Message(); for any other standard
        // exception, what() is read in the local 8-bit encoding.
        ShowError(quio ? quio->Message() : QString::fromLocal8Bit(e.what()));
        return;
    }
    delete item;
    lblTotalEleveRepas->setText(QString::number(ListView5->topLevelItemCount()));
}

// Fills the absent and present lists for one day. It uses an entry and exit object of its own, so
// looking at a past day does not touch the one in m_integration that receives today's scans.
void TFrmScanner::LoadRecapEntrees()
{
    const TDateTime jour = ScJour(dtEntree);
    // The object doubles as a cache key: if it is for the requested day the lists are kept.
    // ChargeAnnee and closeEvent reset it to force a new load.
    if (m_entreeSortieRecap && m_entreeSortieRecap->Jour() == jour)
        return;
    m_entreeSortieRecap = std::make_unique<TEntreeSortie>(GlobalParams.TOTPERIODE, jour);
    ListView6->clear();
    ListView7->clear();
    m_entresRecap = 0;
    if (m_ecole) {
        const TRecapEntrees recap = RecapEntrees(*m_ecole, *m_entreeSortieRecap, false);
        for (TEleve *e : recap.Absents)
            ScLigne(ListView6, e, {e->GetNomPrenom(), ScClasse(e)});
        // These rows are created without a pupil pointer, so ScEleveDe returns null for them and
        // ElevesListe would skip them.
        for (TEleve *e : recap.Presents)
            new TItemScanner(ListView7, QStringList{e->GetNomPrenom(), ScClasse(e)});
        m_entresRecap = recap.Entres;
    }
    lblTotalElevePresent->setText(QString::number(m_entresRecap));
    lblTotalEleveAbsent->setText(QString::number(ListView6->topLevelItemCount()));
}

void TFrmScanner::dtEntreeChange()
{
    LoadRecapEntrees();
}

// ---------------------------------------------------------------- memory scanners

bool TFrmScanner::LoadScanFile(const QString &fichier, bool append)
{
    bool inconnu = false;
    // The leading :: reaches the free function; without it the name would resolve to this method.
    // inconnu comes back through a reference, for the warning given once the lines are displayed.
    const bool lu = ::LoadScanFile(m_ecole, fichier, m_lignes, append, inconnu);
    AfficheLignesScan();
    AvertitMatriculesInconnus(inconnu, m_inconnuAverti);
    return lu;
}

// Redraws the whole view from m_lignes, one row per line in the same order, which is what lets
// IntegrateScans find a row by the rank of its line. The former items are destroyed, so no pointer
// to one may be kept across a call.
void TFrmScanner::AfficheLignesScan()
{
    ListView3->clear();
    for (const TLigneScan &l : m_lignes) {
        auto *item = new TItemScanner(
            ListView3, QStringList{l.Date, l.Type, l.Heure, l.Matricule, l.Nom, l.Classe, l.Remarque});
        item->setData(0, kRoleEleve, QVariant::fromValue<void *>(l.Eleve));
        if (l.Etat == kEtatScanFait || l.Etat == kEtatScanRefuse) {
            item->setData(0, kRoleEtat, l.Etat);
            item->setIcon(0, style()->standardIcon(l.Etat == kEtatScanFait ? QStyle::SP_DialogApplyButton
                                                                           : QStyle::SP_MessageBoxCritical));
        }
    }
}

// Runs the integration of the loaded lines and returns its result, or false when there is no
// service. The callbacks let the service report progress without knowing anything of the window.
bool TFrmScanner::IntegrateScans()
{
    if (!m_integration)
        return false;
    PanProgession->show();
    TSuiviIntegration suivi;
    suivi.selectionne = [this](int rang) {
        // The redraw comes first so that the icons reflect the lines treated so far; the item is
        // looked up afterwards because the previous ones no longer exist. A rank beyond the list
        // gives null and selects nothing.
        AfficheLignesScan();
        if (QTreeWidgetItem *item = ListView3->topLevelItem(rang)) {
            ListView3->setCurrentItem(item);
            ListView3->setFocus();
        }
    };
    suivi.progression = [this](const QString &texte) {
        lblProgression->setText(texte);
        // Paints at once: the integration occupies the event loop, and an ordinary update would
        // wait for it.
        lblProgression->repaint();
    };
    // Keeps the window responsive during a long run; clicks and messages are handled whenever the
    // service calls this.
    suivi.traiteMessages = [] { QCoreApplication::processEvents(); };
    const bool fini = m_integration->IntegrateScans(m_lignes, suivi);
    PanProgession->hide();
    // A last redraw, to show the state of the final lines, which may have changed after the last
    // selection callback.
    AfficheLignesScan();
    return fini;
}

void TFrmScanner::Enleverllveslectionn1Click()
{
    QTreeWidgetItem *item = ListView3->currentItem();
    if (!item)
        return;
    // Removing the row alone would not last: AfficheLignesScan redraws from m_lignes, and
    // IntegrateScans works on m_lignes as well.
    const int rang = ListView3->indexOfTopLevelItem(item);
    if (rang >= 0 && rang < int(m_lignes.size()))
        m_lignes.erase(m_lignes.begin() + rang);
    delete item;
}

// Loads an archive in place of the current lines. A path already present in FichierArchive is used
// as it is; otherwise the user picks a file, starting in the scanners folder.
void TFrmScanner::Ouvrirunearchive1Click()
{
    m_distant = true;
    QString fichier = FichierArchive;
    if (fichier.isEmpty())
        fichier = QFileDialog::getOpenFileName(this, QString(), GetScannersFolder());
    // A cancelled dialog stops here, before NouveauTelechargement, so the lines already loaded are
    // kept.
    if (fichier.isEmpty())
        return;
    NouveauTelechargement();
    // The file is cleaned up before it is read; the false below replaces the lines instead of
    // adding to them.
    NettoieFichierScan(fichier);
    LoadScanFile(fichier, false);
    ListView3->show();
    btnValider->setEnabled(true);
}

// ---------------------------------------------------------------- printing

QList<TEleve *> TFrmScanner::ElevesListe(QTreeWidget *liste) const
{
    // Collects the pupils in the order of the rows on screen, so a list sorted by a click on its
    // header is handed to printing in that order. Rows without a pupil are left out.
    QList<TEleve *> eleves;
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
        if (TEleve *e = ScEleveDe(liste->topLevelItem(i)))
            eleves << e;
    return eleves;
}

// Answers the print request according to the page. The entry page prints at once; the midday page
// and two of the recap views send an offer of reports, and the choice made comes back through
// customEvent to OnPrintReport.
void TFrmScanner::OnPrintRequest()
{
    QWidget *page = PageControl1->currentWidget();
    if (page == TabScanEntree) {
        PrintNonPresentes();
        return;
    }
    const int choix = cmbAffichage->currentIndex();
    const bool midi = page == TabMidi;
    // The recap qualifies for the absent and present views, indexes 0 and 1; the expected view, an
    // unset choice and the remaining pages offer nothing.
    if (!midi && !(page == TabRecapitulatif && (choix == 0 || choix == 1)))
        return;
    TPrintOfferMessage offre;
    offre.Reports = ReportsMidiScanner(choix);
    // Classes, pupils and period can be chosen from the midday page. From the recap they are
    // fixed: the pupils listed and the day of dtDate.
    offre.ChooseClasses = midi;
    offre.ChooseStudents = midi;
    offre.ChoosePeriod = midi;
    offre.Sender = this;
    SendToAllWindows(offre);
}

// Prints the chosen report from the page that is current when the choice arrives. The midday page
// works from the pupils and period in the message, the recap from its own list and day.
void TFrmScanner::OnPrintReport(const TPrintChoiceMessage &choix)
{
    if (!m_ecole)
        return;
    const TDateTime aujourdhui = DateOnly(Clock::Now());
    QWidget *page = PageControl1->currentWidget();
    if (page == TabMidi) {
        QList<TEleve *> eleves;
        for (const QString &id : choix.ClassStudents)
            if (TEleve *e = m_ecole->GetEleveById(id.toInt()))
                eleves << e;
        // Report 0 is the letters, for the pupils of the chosen classes; the other choice is the
        // list, to which the individually chosen pupils are added.
        if (choix.ReportIndex == 0) {
            PrintLettresMidi(eleves, choix.From, choix.To, aujourdhui, true);
        } else {
            for (const QString &id : choix.Students)
                if (TEleve *e = m_ecole->GetEleveById(id.toInt()))
                    eleves << e;
            PrintListeMidi(*m_ecole, ElevesListeMidi(eleves, choix.From, choix.To, aujourdhui),
                           TitreListeMidi(cmbAffichage->currentIndex()), choix.From, choix.To);
        }
        return;
    }
    if (page != TabRecapitulatif)
        return;
    const TDateTime jour = ScJour(dtDate);
    if (choix.ReportIndex == 0) {
        // Letters are printed from the absent view alone; with another view displayed, report 0
        // does nothing.
        if (cmbAffichage->currentIndex() == 0)
            PrintLettresMidi(ElevesListe(ListView4), jour, jour, aujourdhui, false);
    } else {
        PrintListeMidi(*m_ecole, ElevesListe(ListView4), TitreListeMidi(cmbAffichage->currentIndex()), jour,
                       jour);
    }
}

void TFrmScanner::PrintNonPresentes()
{
    if (!m_ecole)
        return;
    const TDateTime aujourdhui = DateOnly(Clock::Now());
    // Uses the rows left in the expected list, so it reflects the entries scanned up to now. The
    // period phrase gets today as both ends.
    PrintListeScanner(*m_ecole, ElevesListe(lstEleveAttenduScanEntree),
                      QStringLiteral("Liste des élèves qui ne se sont pas présentés ") +
                          FormatPeriodPhrase(aujourdhui, aujourdhui),
                      QString());
}

// ---------------------------------------------------------------- docking

void InstallScanner()
{
    // Describes the command once at start-up; the window itself is created inside the action, each
    // time the command asks for it to be docked.
    TModuleCommand commande;
    commande.Module = int(ModulesDroits.indexOf(QStringLiteral("Absences")));
    commande.ObjectName = QStringLiteral("btnRetard");
    commande.Caption = QStringLiteral("Scanning des cartes d'étudiant");
    commande.Action = [](TFrmMain &main) {
        // The factory receives the parent chosen by the main window. A false result ends the
        // action without touching the form that is currently docked.
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmScanner(parent); }, 0))
            return;
        // The docked form is fetched back from the main window and checked by type, so anything
        // other than this window is left alone.
        auto *form = qobject_cast<TFrmScanner *>(main.DockedForm());
        if (!form)
            return;
        // The school and the user are read at the moment of the click, not at registration, and
        // must be set before FormShow loads the year.
        form->SetEcole(main.Ecole(), main.CodeUtilisateur());
        form->FormShow();
        form->show();
    };
    RegisterModuleCommand(std::move(commande));
}
