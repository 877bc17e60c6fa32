/*
 * Opens a CSV file of pupils, shows its rows with their errors and runs their transfer into the
 * school's data. Init must come first, as it loads m_ecole and its lookup tables; showing the
 * window or opening a file triggers it. OpenFile reads into a new TSiel, which becomes m_siel once
 * accepted, and AfficheFichier draws it. Transfer then passes m_siel and m_ecole to
 * TTransfertSiel, with callbacks for each question to the user, and redraws the statuses. Toggling
 * the two-year switch drops the loaded file, so it has to be opened again.
 */
#include "statistics/ui/Frm_Siel.h"

#include "core/GlobalRecords.h"
#include "core/SchoolServices.h"
#include "core/base/DateRoutines.h"
#include "core/base/Clock.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/DocumentLayout.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapportListe.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/Frm_NouvelleGrilleSpecialise.h"
#include "model/student/Class_Eleve.h"
#include "shell/WindowMessages.h"
#include "statistics/SielImport.h"
#include "statistics/SielTransfert.h"
#include "students/ui/FrmEntree.h"
#include "students/ui/FrmSortie.h"
#include "students/ui/Frm_ComparePreInscription.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kSielTitreRapport = QStringLiteral("Anomalies transfert SIEL");

bool SielProEco()
{
    return GlobalParams.SRCINFELEV == QLatin1String("ProEco");
}

// The trim removes the separator when one part is missing: "3" and "B" give "3 B", while "3" and
// an empty letter give "3".
QString SielClasse(const QString &code, const QString &lettre)
{
    return QString(code + QLatin1Char(' ') + lettre).trimmed();
}

// A null pupil gives an empty class, which lets the leaving-date dialog open without one.
QString SielClasseDe(TEleve *eleve)
{
    if (!eleve)
        return QString();
    const tEtudeEleve e = eleve->GetEtude();
    return SielClasse(e.CLASSE_CODE, e.SOUS_CLASSE);
}

QTableWidget *SielGrille(QWidget *parent, const char *nom)
{
    auto *g = new QTableWidget(parent);
    g->setObjectName(QLatin1String(nom));
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->verticalHeader()->setDefaultSectionSize(20);
    return g;
}

// A row of the file into a grid row: the status in column 0 once the file
// passed its format check, the converted cells elsewhere.
void SielRemplitLigne(QTableWidget *g, int r, const TLigneSiel &l, bool statut, const QColor &fond)
{
    for (int c = 0; c < g->columnCount(); ++c) {
        // value(c) returns an empty string past the end of the list, so a row shorter than the
        // header gets blank cells.
        auto *item = new QTableWidgetItem(c == 0 && statut ? l.statut : l.cellules.value(c));
        // An invalid colour means the default background, which is what the anomaly grid asks for.
        if (fond.isValid())
            item->setBackground(fond);
        // The table takes ownership of the item and deletes the one it replaces, so the grid can
        // be refilled after a transfer without leaking.
        g->setItem(r, c, item);
    }
}

// The bracketed names are placeholders that ImprimeAnomalies fills, either as report variables or
// as "Name=value" fields of each row. Renaming one here means renaming it there too.
QByteArray SielModeleAnomalies(bool avecGrille)
{
    TLetterhead entete;
    entete.Nom = QStringLiteral("[NomEcole]");
    entete.Localite = QStringLiteral("[LocaliteEcole]");
    entete.Logo = false;
    TDocumentLayout d(QStringLiteral("RepAnomalie"), kSielTitreRapport);
    d.List(entete, QStringLiteral("Année scolaire [AnneeScolaire]"));
    d.Subtitle(QStringLiteral("[NomRapportSSTitre]"));
    QList<TLayoutColumn> colonnes{{QStringLiteral("Matricule"), QStringLiteral("[Matricule]"), 20},
                                  {QStringLiteral("Nom"), QStringLiteral("[NomEleve]"), 30},
                                  {QStringLiteral("Prénom"), QStringLiteral("[PrenomEleve]"), 25},
                                  {QStringLiteral("Classe"), QStringLiteral("[CodeClasse]"), 25},
                                  {QStringLiteral("Sous-classe"), QStringLiteral("[SousClasse]"), 14}};
    if (avecGrille)
        colonnes << TLayoutColumn{QStringLiteral("Grille"), QStringLiteral("[Grille]"), 20};
    // The last column takes the room of the missing grid column, so the table keeps its width: 114
    // + 20 + 56 with the grid and 114 + 76 without it both make 190.
    colonnes << TLayoutColumn{QStringLiteral("Anomalie"), QStringLiteral("[Anomalie]"), avecGrille ? 56.0 : 76.0};
    d.Table(QString(), QString(), QStringLiteral("MasterDataSet"), colonnes, 6);
    d.ShadeRows();
    return SchoolOrBuiltInTemplate(QStringLiteral("RepAnomalie"), d.Json());
}

} // namespace

// A function-local static, built on first use, so the returned reference stays valid for later
// callers.
const QColor &TFrmSiel::CouleurErreur()
{
    static const QColor c(255, 149, 149);
    return c;
}

const QColor &TFrmSiel::CouleurAnomalie()
{
    static const QColor c(253, 188, 100);
    return c;
}

// Builds the widgets and their connections without loading a school; that waits for Init, so
// SetStudentList can still be called after construction.
TFrmSiel::TFrmSiel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmSiel"));
    setWindowTitle(QStringLiteral("Synchronisation des données élèves"));
    auto *l = new QVBoxLayout(this);

    panHaut = new QFrame(this);
    panHaut->setObjectName(QStringLiteral("panHaut"));
    auto *haut = new QHBoxLayout(panHaut);
    haut->setContentsMargins(0, 0, 0, 0);
    btnOuvrir = new QPushButton(QStringLiteral("Ouvrir le fichier de données SIEL"), panHaut);
    btnOuvrir->setObjectName(QStringLiteral("btnOuvrir"));
    btnTransfert = new QPushButton(QStringLiteral("Démarrer le transfert"), panHaut);
    btnTransfert->setObjectName(QStringLiteral("btnTransfert"));
    // Stays off until AfficheFichier finds that the loaded file can be transferred.
    btnTransfert->setEnabled(false);
    haut->addWidget(btnOuvrir);
    haut->addWidget(btnTransfert);
    haut->addStretch(1);
    panDeuxAnnees = new QFrame(panHaut);
    panDeuxAnnees->setObjectName(QStringLiteral("panDeuxAnnees"));
    auto *deux = new QHBoxLayout(panDeuxAnnees);
    deux->setContentsMargins(0, 0, 0, 0);
    chkDeuxAnnees = new QCheckBox(QStringLiteral("Mode 2 années"), panDeuxAnnees);
    chkDeuxAnnees->setObjectName(QStringLiteral("chkDeuxAnnees"));
    // A switch, never a focus rectangle.
    chkDeuxAnnees->setFocusPolicy(Qt::NoFocus);
    lblDeuxAnnees = new QLabel(QStringLiteral("Désactivé"), panDeuxAnnees);
    lblDeuxAnnees->setObjectName(QStringLiteral("lblDeuxAnnees"));
    deux->addWidget(chkDeuxAnnees);
    deux->addWidget(lblDeuxAnnees);
    haut->addWidget(panDeuxAnnees);
    l->addWidget(panHaut);

    panProgression = new QFrame(this);
    panProgression->setObjectName(QStringLiteral("panProgression"));
    auto *prog = new QGridLayout(panProgression);
    prog->addWidget(new QLabel(QStringLiteral("Traitement de l'élève :"), panProgression), 0, 0);
    lblEleve = new QLabel(panProgression);
    lblEleve->setObjectName(QStringLiteral("lblEleve"));
    prog->addWidget(lblEleve, 0, 1, 1, 2);
    prog->addWidget(new QLabel(QStringLiteral("Progression :"), panProgression), 1, 0);
    pbProgression = new QProgressBar(panProgression);
    pbProgression->setObjectName(QStringLiteral("pbProgression"));
    pbProgression->setTextVisible(false);
    prog->addWidget(pbProgression, 1, 1);
    lblPourcentage = new QLabel(QStringLiteral("0 %"), panProgression);
    lblPourcentage->setObjectName(QStringLiteral("lblPourcentage"));
    prog->addWidget(lblPourcentage, 1, 2);
    prog->setColumnStretch(1, 1);
    panProgression->hide();
    l->addWidget(panProgression);

    memMessages = new QPlainTextEdit(this);
    memMessages->setObjectName(QStringLiteral("memMessages"));
    memMessages->setReadOnly(true);
    memMessages->setMaximumHeight(90);
    l->addWidget(memMessages);

    pgcPages = new QTabWidget(this);
    pgcPages->setObjectName(QStringLiteral("pgcPages"));
    tabFichier = new QWidget(pgcPages);
    tabAnomalies = new QWidget(pgcPages);
    grdSiel = SielGrille(tabFichier, "grdSiel");
    grdAnomalies = SielGrille(tabAnomalies, "grdAnomalies");
    (new QVBoxLayout(tabFichier))->addWidget(grdSiel);
    (new QVBoxLayout(tabAnomalies))->addWidget(grdAnomalies);
    pgcPages->addTab(tabFichier, QStringLiteral("Fichier SIEL"));
    pgcPages->addTab(tabAnomalies, QStringLiteral("Anomalies"));
    l->addWidget(pgcPages, 1);
    // Must follow the creation of the message box, both grids and the tabs, since it uses all of
    // them.
    MasqueFichier();

    connect(btnOuvrir, &QPushButton::clicked, this, [this] { OpenFile(); });
    connect(btnTransfert, &QPushButton::clicked, this, [this] { Transfer(); });
    connect(chkDeuxAnnees, &QCheckBox::toggled, this, [this](bool actif) { BasculeDeuxAnnees(actif); });
    RegisterMessageReceiver(this);
}

TFrmSiel::~TFrmSiel() = default;

// Just stores the choice. The school already loaded does not change until RechargeEcole runs
// again, so call this before the first show.
void TFrmSiel::SetStudentList(const QStringList &sites, bool fondamental)
{
    m_sites = sites;
    m_fondamental = fondamental;
}

void TFrmSiel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_initialise)
        Init();
}

void TFrmSiel::Init()
{
    // Set before the loading below, so the tests in showEvent and OpenFile do not start Init a
    // second time.
    m_initialise = true;
    const bool proEco = !m_fondamental && SielProEco();
    btnOuvrir->setText(proEco ? QStringLiteral("Ouvrir le fichier de données ProEco")
                              : QStringLiteral("Ouvrir le fichier de données SIEL"));
    pgcPages->setTabText(pgcPages->indexOf(tabFichier),
                         proEco ? QStringLiteral("Fichier ProEco") : QStringLiteral("Fichier SIEL"));
    panDeuxAnnees->setVisible(!m_fondamental);
    {
        // Without the blocker, setChecked could emit toggled and run BasculeDeuxAnnees, which
        // would write back the very setting being read.
        const QSignalBlocker bloque(chkDeuxAnnees);
        chkDeuxAnnees->setChecked(GlobalParams.NOCHK_GRIL);
    }
    lblDeuxAnnees->setText(GlobalParams.NOCHK_GRIL ? QStringLiteral("Activé") : QStringLiteral("Désactivé"));
    m_siel.reset();
    MasqueFichier();
    btnTransfert->setEnabled(false);
    RechargeEcole();
}

// Replaces the school and its lookup tables. The old school is destroyed here, so a TEcole pointer
// taken earlier is dangling afterwards; use the returned one or m_ecole. If the load throws,
// m_ecole stays null, which Transfer tests.
TEcole *TFrmSiel::RechargeEcole()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The tables go before the school they were built from, and m_ecole is cleared before its
    // owner frees the object.
    m_referentiels.reset();
    m_ecole = nullptr;
    m_ecoleProprio.reset();
    try {
        // The first argument is "1" for fondamental and "2" otherwise. An empty site list is
        // passed as no list at all, not as a list with nothing in it.
        m_ecoleProprio = std::make_unique<TEcole>(
            m_fondamental ? QStringLiteral("1") : QStringLiteral("2"), GlobalParams.ANNEE, CodeImplantationFiltre,
            false, TDateTime(), m_sites.isEmpty() ? std::nullopt : std::optional<QStringList>(m_sites), false);
    } catch (...) {
        // Override cursors are stacked, so the one pushed above must also be removed on failure,
        // or the wait cursor would stay on.
        QApplication::restoreOverrideCursor();
        throw;
    }
    m_ecole = m_ecoleProprio.get();
    m_referentiels = std::make_unique<TReferentielsSiel>(ReferentielsSiel(*m_ecole));
    QApplication::restoreOverrideCursor();
    return m_ecole;
}

// Needs a loaded school, as m_ecole is dereferenced for the settings.
std::unique_ptr<TSiel> TFrmSiel::NouveauSiel()
{
    // The settings as they are now (the switch, a closed year); the tables
    // of whichever year the window holds.
    TReferentielsSiel r;
    // Both lookups go through `this` at call time instead of copying the tables, so they keep
    // working after RechargeEcole has replaced them. While there are no tables they return an
    // empty string.
    r.codePays = [this](const QString &t) { return m_referentiels ? m_referentiels->codePays(t) : QString(); };
    r.commune = [this](const QString &t) { return m_referentiels ? m_referentiels->commune(t) : QString(); };
    auto siel = std::make_unique<TSiel>(ParametresSielCourants(*m_ecole), std::move(r));
    siel->SetStudentList(m_sites, m_fondamental);
    return siel;
}

bool TFrmSiel::OpenFile()
{
    if (!m_initialise)
        Init();
    QFileDialog dialogue(this, btnOuvrir->text());
    dialogue.setOption(QFileDialog::DontUseNativeDialog);
    dialogue.setFileMode(QFileDialog::ExistingFile);
    dialogue.setNameFilters({QStringLiteral("Fichier CSV (*.csv)"), QStringLiteral("Tous les fichiers (*)")});
    if (!m_dossier.isEmpty())
        dialogue.setDirectory(m_dossier);
    if (ShowModal(dialogue) != QDialog::Accepted || dialogue.selectedFiles().isEmpty())
        return false;
    // Remembered before the file is read, so the next dialog opens in this folder even if the file
    // is refused.
    m_dossier = dialogue.directory().absolutePath();
    return OpenFile(dialogue.selectedFiles().constFirst());
}

// The two ways of failing differ. An exception is shown and leaves the previous file loaded and on
// screen; a plain false from TSiel clears the previous file as well.
bool TFrmSiel::OpenFile(const QString &chemin)
{
    if (!m_initialise)
        Init();
    // Read into a separate object, so m_siel is untouched if reading throws.
    auto siel = NouveauSiel();
    bool lu = false;
    QString erreur;
    try {
        lu = siel->OpenFile(chemin);
    } catch (const Exception &e) {
        erreur = e.Message();
    }
    // An exception with an empty message passes this test, but `lu` is still false, so it ends as
    // a refused file below.
    if (!erreur.isEmpty()) {
        ShowError(erreur);
        return false;
    }
    if (!lu) {
        // The previous file is forgotten with the refused one.
        m_siel.reset();
        MasqueFichier();
        btnTransfert->setEnabled(false);
        return false;
    }
    m_siel = std::move(siel);
    AfficheFichier();
    return true;
}

// Returns the window to its state without a file. It leaves m_siel and the transfer button alone,
// so callers that drop the file reset those themselves.
void TFrmSiel::MasqueFichier()
{
    memMessages->clear();
    memMessages->hide();
    pgcPages->hide();
    pgcPages->setTabVisible(pgcPages->indexOf(tabAnomalies), false);
    // clear() removes items and headers but keeps the table's dimensions, hence the two counts set
    // to 0.
    grdSiel->clear();
    grdSiel->setRowCount(0);
    grdSiel->setColumnCount(0);
    grdAnomalies->clear();
    grdAnomalies->setRowCount(0);
    grdAnomalies->setColumnCount(0);
}

void TFrmSiel::AfficheMessages(const QStringList &lignes)
{
    for (const QString &ligne : lignes)
        memMessages->appendPlainText(ligne);
}

// Needs m_siel to be set. The messages and the button are handled before the grid is considered,
// so a file whose grid is not shown still displays its messages.
void TFrmSiel::AfficheFichier()
{
    MasqueFichier();
    const TSiel &s = *m_siel;
    memMessages->show();
    AfficheMessages(s.Messages());
    btnTransfert->setEnabled(s.TransfertPossible());
    if (!s.GrilleVisible())
        return;
    for (QTableWidget *g : {grdSiel, grdAnomalies}) {
        g->setColumnCount(int(s.Entetes().size()));
        g->setHorizontalHeaderLabels(s.Entetes());
    }
    // A first header named "Statut" marks a file whose column 0 holds the status; AfficheStatuts
    // makes the same test before putting the status there.
    if (s.Entetes().value(0) == QLatin1String("Statut")) {
        grdSiel->setColumnWidth(0, 190);
        grdAnomalies->setColumnWidth(0, 190);
    }
    AfficheStatuts();
    pgcPages->show();
    pgcPages->setCurrentWidget(tabFichier);
}

// Refills both grids from m_siel. It runs when a file is opened and again after a transfer, when
// the statuses may have changed.
void TFrmSiel::AfficheStatuts()
{
    const TSiel &s = *m_siel;
    const bool statut = s.Entetes().value(0) == QLatin1String("Statut");
    const QList<TLigneSiel> &lignes = s.Lignes();
    // Painting is suspended during the fill, so a long file is drawn once instead of cell by cell.
    grdSiel->setUpdatesEnabled(false);
    grdSiel->setRowCount(int(lignes.size()));
    for (int r = 0; r < lignes.size(); ++r) {
        QColor fond;
        // Errors are tested first, so a row in both lists gets the error colour.
        if (s.LignesEnErreur().contains(r))
            fond = CouleurErreur();
        else if (s.LignesEnAnomalie().contains(r))
            fond = CouleurAnomalie();
        SielRemplitLigne(grdSiel, r, lignes[r], statut, fond);
    }
    grdSiel->setUpdatesEnabled(true);
    grdAnomalies->setRowCount(int(s.LignesEnErreur().size()));
    // k is the row in the anomaly grid and LignesEnErreur()[k] the row in the file: with errors at
    // 4 and 9, grid row 1 shows file row 9.
    for (int k = 0; k < s.LignesEnErreur().size(); ++k)
        SielRemplitLigne(grdAnomalies, k, lignes[s.LignesEnErreur()[k]], statut, QColor());
    pgcPages->setTabVisible(pgcPages->indexOf(tabAnomalies), !s.LignesEnErreur().isEmpty());
}

void TFrmSiel::BasculeDeuxAnnees(bool actif)
{
    try {
        // With a file loaded the change goes through TSiel; without one the parameter is written
        // directly.
        if (m_siel)
            m_siel->SetDeuxAnnees(actif);
        else
            SetParameter(QStringLiteral("NOCHK_GRIL"), actif ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const Exception &e) {
        // Puts the switch back after a failure. With signals on, this would call the method again
        // with the opposite value. The loaded file is kept, because the mode did not change.
        const QSignalBlocker bloque(chkDeuxAnnees);
        chkDeuxAnnees->setChecked(!actif);
        ShowError(e.Message());
        return;
    }
    lblDeuxAnnees->setText(actif ? QStringLiteral("Activé") : QStringLiteral("Désactivé"));
    // The rows were converted and checked under the other mode: the file
    // must be read again.
    m_siel.reset();
    MasqueFichier();
    btnTransfert->setEnabled(false);
}

// Runs the loaded file into the school. TTransfertSiel asks its questions through the callbacks
// below, which open their dialogs over this window. They read m_ecole when called, so they follow
// a school reloaded during the run.
void TFrmSiel::Transfer()
{
    if (!m_siel || !m_siel->TransfertPossible() || !m_ecole)
        return;
    TDialoguesSiel d;
    // The candidates are added in their given order, so the combo's index refers to that list; -1
    // tells the transfer that the user cancelled.
    d.choisitPreinscrit = [this](const TInfoSiel &fiche, const QStringList &candidats) {
        TFrmComparePreInscription dialogue(this);
        dialogue.lblNomEleve->setText(fiche.Nom + QLatin1Char(' ') + fiche.Prenom);
        dialogue.lblClasse->setText(SielClasse(fiche.ClasseCode, fiche.SousClasse));
        dialogue.cmbListeEleve->addItems(candidats);
        if (ShowModal(dialogue) != QDialog::Accepted)
            return -1;
        return dialogue.cmbListeEleve->currentIndex();
    };
    d.dateChangement = [this](TEleve *eleve, const TInfoSiel &fiche, const QString &texte) {
        TFrmEntreeEleve dialogue(this);
        // The kind of change is recognised by comparing texts, so the caller must pass exactly
        // what SielTexteChangement returns.
        const bool integration = texte == SielTexteChangement(TGenreChangementSiel::Integration);
        TDateTime avant;
        if (eleve) {
            const tEtudeEleve e = eleve->GetEtude();
            // The new row must start after the current one did.
            avant = std::max(e.INSCRIPTION_DATE, e.DATE_INS_CLASSE);
        }
        dialogue.Initialise(m_ecole, integration ? 4 : 1, avant,
                            GetLibelleOfficielGrille(fiche.ClasseCode, fiche.GrilleCode), fiche.GrilleCode,
                            SielClasse(fiche.ClasseCode, fiche.SousClasse),
                            eleve ? eleve->PRENOM : fiche.Prenom, eleve ? eleve->NOM : fiche.Nom);
        if (ShowModal(dialogue) != QDialog::Accepted)
            return TDateTime();
        return TDateTime::FromDate(dialogue.dtpDateEntree->date());
    };
    d.dateSortie = [this](TEleve *eleve) {
        TFrmSortieEleve dialogue(this);
        dialogue.Initialise(m_ecole, false, SielClasseDe(eleve), eleve ? eleve->PRENOM : QString(),
                            eleve ? eleve->NOM : QString());
        if (ShowModal(dialogue) != QDialog::Accepted)
            return TDateTime();
        return TDateTime::FromDate(dialogue.dtpDateSortie->date());
    };
    // `fiche` is taken by reference because the description chosen in the assistant is written
    // back into it, and just when the assistant is accepted.
    d.lieGrilleSpes = [this](TInfoSiel &fiche, bool premier) {
        TFrmNouvelleGrilleSpecialise assistant(this);
        assistant.Initialise(fiche.ClasseCode, fiche.GrilleCode, fiche.Forme, fiche.PhaseSp, m_ecole, premier);
        if (ShowModal(assistant) != QDialog::Accepted)
            return false;
        fiche.DescriptifGrille = assistant.lblLibelleFin->text();
        return true;
    };
    d.progression = [this](int ligne, int total, const QString &nom) {
        // A QProgressBar whose range is 0 to 0 shows a busy animation, so the maximum is at least
        // 1.
        pbProgression->setMaximum(std::max(total, 1));
        pbProgression->setValue(ligne);
        // Integer division rounds down and the test avoids dividing by zero: row 50 of 120 gives
        // 5000 / 120, shown as 41 %.
        lblPourcentage->setText(QString::number(total > 0 ? ligne * 100 / total : 0) + QStringLiteral(" %"));
        lblEleve->setText(nom);
        // No event pumping here: pupils may still be uncommitted, and a click
        // handled now would write into the run's transaction.
        panProgression->repaint();
    };
    // Unlike the progress callback, this one lets Qt handle waiting events, so the window can
    // react during a run.
    d.messages = [] { QApplication::processEvents(); };
    d.rechargeEcole = [this] { return RechargeEcole(); };

    // Disables both buttons and the two-year switch. A click handled during the run could
    // otherwise replace or drop m_siel while the transfer holds a reference to it.
    panHaut->setEnabled(false);
    pbProgression->setValue(0);
    lblPourcentage->setText(QStringLiteral("0 %"));
    lblEleve->clear();
    panProgression->show();
    QString erreur;
    QStringList lignes;
    try {
        TTransfertSiel transfert(*m_siel, m_ecole, std::move(d));
        transfert.Transfer();
        // Reached when the run ends without an exception; otherwise `lignes` stays empty and the
        // exception's text is shown at the end.
        lignes = transfert.Messages();
    } catch (const Exception &e) {
        erreur = e.Message();
    }
    panProgression->hide();
    panHaut->setEnabled(true);
    // Done after success and failure alike. With the button off as well, another run needs a file
    // to be opened again.
    m_siel->TermineTransfert();
    btnTransfert->setEnabled(false);
    AfficheMessages(lignes);
    AfficheStatuts();
    // Shown last, once the window is enabled and redrawn, so the statuses are up to date behind
    // the error box.
    if (!erreur.isEmpty())
        ShowError(erreur);
}

void TFrmSiel::ImprimeAnomalies()
{
    // No file and a file without anomalies are treated alike. Past the return below m_siel is
    // known to be set, which the year lookup further down relies on.
    const QList<TAnomalieSiel> anomalies = m_siel ? m_siel->Anomalies() : QList<TAnomalieSiel>();
    if (anomalies.isEmpty()) {
        ShowInfo(QStringLiteral("Aucun élève en erreur : il n'y a pas d'anomalie à imprimer."));
        return;
    }
    // Never shown: it just carries the rows to the report. Declared before `rapport`, which
    // receives its address, so it is destroyed after it.
    QTreeWidget arbre;
    for (const TAnomalieSiel &a : anomalies) {
        QStringList champs{QStringLiteral("Matricule=") + a.Matricule, QStringLiteral("NomEleve=") + a.NomEleve,
                           QStringLiteral("PrenomEleve=") + a.PrenomEleve,
                           QStringLiteral("CodeClasse=") + a.CodeClasse,
                           QStringLiteral("SousClasse=") + a.SousClasse};
        // Same condition as the grid column requested from SielModeleAnomalies below, so field and
        // column appear together.
        if (!m_fondamental)
            champs << QStringLiteral("Grille=") + a.Grille;
        champs << QStringLiteral("Anomalie=") + a.Anomalie;
        AddReportItem(&arbre, nullptr, a.NomEleve, champs);
    }
    TRapportListe rapport(kSielTitreRapport, SielModeleAnomalies(!m_fondamental), &arbre);
    const TDateTime maintenant = Clock::Now();
    const int annee = m_siel->AnneeFichier();
    rapport.SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_OFFIC);
    rapport.SetVariable(QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE);
    // The file's year is the one in which the school year starts: 2024 prints as "2024-2025".
    rapport.SetVariable(QStringLiteral("AnneeScolaire"),
                        QString::number(annee) + QLatin1Char('-') + QString::number(annee + 1));
    rapport.SetVariable(QStringLiteral("NomRapportSSTitre"), QStringLiteral("Édition du ") +
                                                                 FormatDateLong(maintenant) + QStringLiteral(" - ") +
                                                                 FormatTimeShort(maintenant));
    rapport.ShowReport();
}

void TFrmSiel::customEvent(QEvent *event)
{
    switch (static_cast<int>(event->type())) {
    case MSG_IMPRESSION:
        ImprimeAnomalies();
        return;
    // Consumed without any action, so it does not reach QWidget's handler.
    case MSG_CHOIX_IMPRESSION:
        return;
    default:
        QWidget::customEvent(event);
    }
}
