/*
 * Searches the pupils who meet a percentage range, a number of failures or both, then lists, sorts
 * and prints them. The check boxes and radio buttons go through ActiveChamps, which enables the
 * matching fields, and then Refresh; a change of text goes straight to Refresh. Refresh packs the
 * controls into criteria, runs the search and, on success, replaces m_lignes and redraws ListView1
 * from it. Sorting also reorders m_lignes and redraws, so the list widget is a mere view of that
 * data. SetEcole must be called before a search can run, and a change of school year drops the
 * results.
 */
#include "pedagogy/ui/Frm_StatistiquesDeliberations.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "documents/ui/TRapport.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kTitreSd = QStringLiteral("Statistiques de délibérations");
const QString kModeleSd = QStringLiteral(":/documents/modeles/RepDynamicFromListview.json");

// Three characters are enough for 0 to 100, but up to 999 can be typed. The field starts disabled;
// ActiveChamps enables it when its criterion is ticked.
QLineEdit *ChampSd(const QString &nom, const QString &texte, QWidget *parent)
{
    auto *e = new QLineEdit(texte, parent);
    e->setObjectName(nom);
    e->setMaxLength(3);
    e->setAlignment(Qt::AlignCenter);
    e->setFixedWidth(44);
    e->setEnabled(false);
    return e;
}

} // namespace

// Both check boxes start unticked, so the fields are created disabled to match what ActiveChamps
// would compute. The text fields are not connected here but in FormShow.
TFrmStatistiquesDeliberations::TFrmStatistiquesDeliberations(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmStatistiquesDeliberations"));
    setWindowTitle(kTitreSd);
    auto *racine = new QVBoxLayout(this);

    auto *criteres = new QGroupBox(QStringLiteral("Critères de sélection"), this);
    criteres->setObjectName(QStringLiteral("gbCriteres"));
    auto *g = new QGridLayout(criteres);
    cbPourcentageTotalAnnuel =
        new QCheckBox(QStringLiteral("Les élèves ayant un pourcentage annuel :"), criteres);
    cbPourcentageTotalAnnuel->setObjectName(QStringLiteral("cbPourcentageTotalAnnuel"));
    g->addWidget(cbPourcentageTotalAnnuel, 0, 0, 1, 6);
    rbTousLesCours = new QRadioButton(QStringLiteral("supérieur ou égal à"), criteres);
    rbTousLesCours->setObjectName(QStringLiteral("rbTousLesCours"));
    // Radio buttons with the same parent exclude one another. As rbCours70Pourcent is hidden
    // below, this one stays selected for the user.
    rbTousLesCours->setChecked(true);
    rbTousLesCours->setEnabled(false);
    edPourcentageStart = ChampSd(QStringLiteral("edPourcentageStart"), QStringLiteral("0"), criteres);
    lblEt = new QLabel(QStringLiteral("% et inférieur à"), criteres);
    edPourcentageEnd = ChampSd(QStringLiteral("edPourcentageEnd"), QStringLiteral("50"), criteres);
    lblEnsemble = new QLabel(QStringLiteral("% sur l'ensemble des cours"), criteres);
    g->addWidget(rbTousLesCours, 1, 1);
    g->addWidget(edPourcentageStart, 1, 2);
    g->addWidget(lblEt, 1, 3);
    g->addWidget(edPourcentageEnd, 1, 4);
    g->addWidget(lblEnsemble, 1, 5);
    // The second set has no effect on the result; it stays hidden.
    rbCours70Pourcent = new QRadioButton(QStringLiteral("supérieur à"), criteres);
    rbCours70Pourcent->setObjectName(QStringLiteral("rbCours70Pourcent"));
    edPourcentageStart2 = ChampSd(QStringLiteral("edPourcentageStart2"), QString(), criteres);
    edPourcentageEnd2 = ChampSd(QStringLiteral("edPourcentageEnd2"), QString(), criteres);
    lblHeures = new QLabel(QStringLiteral("dans plus de 70% des heures de cours"), criteres);
    // The casts give the braced list a single element type, which the loop needs. These widgets
    // are not put in the grid, so they leave no gap in it.
    for (QWidget *w : {static_cast<QWidget *>(rbCours70Pourcent), static_cast<QWidget *>(edPourcentageStart2),
                       static_cast<QWidget *>(edPourcentageEnd2), static_cast<QWidget *>(lblHeures)}) {
        w->setEnabled(false);
        w->hide();
    }
    cbTotEchec =
        new QCheckBox(QStringLiteral("Les élèves ayant un nombre d'échecs supérieur ou égal à "), criteres);
    cbTotEchec->setObjectName(QStringLiteral("cbTotEchec"));
    edNombreEchec = ChampSd(QStringLiteral("edNombreEchec"), QStringLiteral("0"), criteres);
    g->addWidget(cbTotEchec, 2, 0, 1, 4);
    g->addWidget(edNombreEchec, 2, 4);
    g->setColumnStretch(6, 1);
    racine->addWidget(criteres);

    auto *resultats = new QGroupBox(QStringLiteral("Résultats"), this);
    resultats->setObjectName(QStringLiteral("gbResultats"));
    auto *r = new QVBoxLayout(resultats);
    // Hidden until Refresh starts a search while the list is not yet on show.
    PanProgression = new QWidget(resultats);
    PanProgression->setObjectName(QStringLiteral("PanProgression"));
    {
        auto *p = new QVBoxLayout(PanProgression);
        auto *ligne = new QHBoxLayout;
        ligne->addWidget(new QLabel(QStringLiteral("Calcul des statistiques en cours : "), PanProgression));
        lblEleve = new QLabel(PanProgression);
        lblEleve->setObjectName(QStringLiteral("lblEleve"));
        ligne->addWidget(lblEleve, 1);
        p->addLayout(ligne);
        ProgressBar1 = new QProgressBar(PanProgression);
        ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
        p->addWidget(ProgressBar1);
    }
    PanProgression->hide();
    r->addWidget(PanProgression);
    ListView1 = new QTreeWidget(resultats);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setColumnCount(4);
    ListView1->setHeaderLabels({QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"),
                                QStringLiteral("% Annuel"), QStringLiteral("Total d'échec")});
    ListView1->setColumnWidth(0, 240);
    ListView1->setColumnWidth(1, 160);
    ListView1->setColumnWidth(2, 90);
    ListView1->setColumnWidth(3, 90);
    ListView1->headerItem()->setTextAlignment(2, Qt::AlignCenter);
    ListView1->headerItem()->setTextAlignment(3, Qt::AlignCenter);
    // The header sends sectionClicked only for clickable sections. The sorting of the widget
    // itself is not turned on, because the rows are sorted in m_lignes.
    ListView1->header()->setSectionsClickable(true);
    // The list appears with the first result; until then Refresh takes its hidden state as the
    // sign to show the progress panel.
    ListView1->hide();
    r->addWidget(ListView1, 1);
    lblResultat = new QLabel(resultats);
    lblResultat->setObjectName(QStringLiteral("lblResultat"));
    r->addWidget(lblResultat);
    racine->addWidget(resultats, 1);

    // clicked, unlike toggled, is not sent by setChecked, so a box set from code starts no search
    // by itself.
    connect(cbPourcentageTotalAnnuel, &QCheckBox::clicked, this,
            &TFrmStatistiquesDeliberations::cbPourcentageTotalAnnuelClick);
    connect(cbTotEchec, &QCheckBox::clicked, this, &TFrmStatistiquesDeliberations::cbTotEchecClick);
    connect(rbTousLesCours, &QRadioButton::clicked, this,
            &TFrmStatistiquesDeliberations::rbTousLesCoursClick);
    connect(rbCours70Pourcent, &QRadioButton::clicked, this,
            &TFrmStatistiquesDeliberations::rbCours70PourcentClick);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this,
            &TFrmStatistiquesDeliberations::ListView1ColumnClick);
}

TFrmStatistiquesDeliberations::~TFrmStatistiquesDeliberations() = default;

// Comes at each new showing, for instance after the form was hidden. m_montre keeps the set-up to
// the first one.
void TFrmStatistiquesDeliberations::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_montre)
        FormShow();
}

// FormShow is a public slot and can also be called directly, so it tests m_montre itself. Running
// it twice would connect the fields twice, and one typed character would then start two searches.
void TFrmStatistiquesDeliberations::FormShow()
{
    if (m_montre)
        return;
    m_montre = true;
    for (QLineEdit *e :
         {edPourcentageStart, edPourcentageEnd, edPourcentageStart2, edPourcentageEnd2, edNombreEchec})
        e->setText(e->text().trimmed());
    // Attached only now: the trimming above runs no query.
    for (QLineEdit *e :
         {edPourcentageStart, edPourcentageEnd, edPourcentageStart2, edPourcentageEnd2, edNombreEchec})
        connect(e, &QLineEdit::textChanged, this, &TFrmStatistiquesDeliberations::edPourcentageStartChange);
}

// Takes the texts as typed, with no conversion; a value the search rejects comes back to Refresh
// as ECritereInvalide. The second pair of fields is not read.
StatistiquesDeliberations::TCriteres TFrmStatistiquesDeliberations::Criteres() const
{
    StatistiquesDeliberations::TCriteres c;
    c.Pourcentage = cbPourcentageTotalAnnuel->isChecked();
    c.TousLesCours = rbTousLesCours->isChecked();
    c.Debut = edPourcentageStart->text();
    c.Fin = edPourcentageEnd->text();
    c.Echecs = cbTotEchec->isChecked();
    c.NombreEchecs = edNombreEchec->text();
    return c;
}

// Works out every state afresh from the two check boxes and the radio buttons, so it can be called
// at any time and in any order. With the percentage box ticked and rbTousLesCours selected, the
// first pair of fields is enabled and the second is not; unticking the box disables both pairs but
// keeps their texts.
void TFrmStatistiquesDeliberations::ActiveChamps()
{
    const bool pourcentage = cbPourcentageTotalAnnuel->isChecked();
    rbTousLesCours->setEnabled(pourcentage);
    edPourcentageStart->setEnabled(pourcentage && rbTousLesCours->isChecked());
    edPourcentageEnd->setEnabled(pourcentage && rbTousLesCours->isChecked());
    lblEt->setEnabled(pourcentage && rbTousLesCours->isChecked());
    lblEnsemble->setEnabled(pourcentage && rbTousLesCours->isChecked());
    edPourcentageStart2->setEnabled(pourcentage && rbCours70Pourcent->isChecked());
    edPourcentageEnd2->setEnabled(pourcentage && rbCours70Pourcent->isChecked());
    lblHeures->setEnabled(pourcentage && rbCours70Pourcent->isChecked());
    edNombreEchec->setEnabled(cbTotEchec->isChecked());
}

// The fields are enabled before the search, so they are right even when Refresh ends early with a
// message about a criterion.
void TFrmStatistiquesDeliberations::cbPourcentageTotalAnnuelClick()
{
    ActiveChamps();
    update();
    Refresh();
}

void TFrmStatistiquesDeliberations::cbTotEchecClick()
{
    ActiveChamps();
    Refresh();
}

void TFrmStatistiquesDeliberations::rbTousLesCoursClick()
{
    ActiveChamps();
    Refresh();
}

void TFrmStatistiquesDeliberations::rbCours70PourcentClick()
{
    ActiveChamps();
    Refresh();
}

// Shared by the five text fields. It runs at each change of text: typing 5 then 0 into an empty
// field starts two searches, one with "5" and one with "50".
void TFrmStatistiquesDeliberations::edPourcentageStartChange()
{
    Refresh();
}

// Runs one search on the calling thread and swaps in its result. The lines are collected in a
// local list, so an exception or an Arret leaves m_lignes and the rows on screen as they were.
void TFrmStatistiquesDeliberations::Refresh()
{
    // Without a school year nothing is counted, shown or changed.
    if (!m_ecole)
        return;
    // isHidden() tells whether the list itself was hidden, not whether a parent is off screen.
    // Once a first result is shown, later searches keep the old rows in view and the panel stays
    // away.
    if (ListView1->isHidden())
        PanProgression->show();
    QList<StatistiquesDeliberations::TLigne> lignes;
    StatistiquesDeliberations::TIssue issue = StatistiquesDeliberations::TIssue::Arret;
    try {
        // Counted before the call, so searches that end in an exception are included.
        ++m_requetes;
        issue = StatistiquesDeliberations::Execute(*m_ecole, Criteres(), lignes,
                                                   [this](int numero, int total, const QString &nom) {
                                                       // The maximum is set first because QProgressBar
                                                       // ignores a value outside its range, and min() keeps
                                                       // the value within it. With 150 pupils numbered from
                                                       // 1, the panel is repainted at 64 and 128; repaint()
                                                       // draws at once, without waiting for the event loop
                                                       // that this search holds up.
                                                       ProgressBar1->setMaximum(total);
                                                       ProgressBar1->setValue(std::min(numero, total));
                                                       lblEleve->setText(nom);
                                                       // Painted now and then: the computation runs on this
                                                       // thread.
                                                       if (numero % 64 == 0 && PanProgression->isVisible())
                                                           PanProgression->repaint();
                                                   });
    } catch (const StatistiquesDeliberations::ECritereInvalide &e) {
        // A criterion can be invalid while the user is still typing, so it gives a plain message
        // and the window stays usable. The panel goes first so as not to stay behind the message.
        PanProgression->hide();
        ShowInfo(e.Message());
        return;
    } catch (...) {
        // Other exceptions are not handled here: the panel is put away and they go on to the
        // caller.
        PanProgression->hide();
        throw;
    }
    PanProgression->hide();
    if (issue == StatistiquesDeliberations::TIssue::Arret)
        return;
    // From here the search has succeeded: data first, then the rows drawn from it, then the count,
    // so the three agree.
    m_lignes = lignes;
    AfficheLignes();
    ListView1->show();
    lblResultat->setText(StatistiquesDeliberations::LibelleResultat(int(m_lignes.size())));
}

// Redraws the whole list in the order of m_lignes, so row i shows line i. clear() deletes the old
// items.
void TFrmStatistiquesDeliberations::AfficheLignes()
{
    ListView1->clear();
    QList<QTreeWidgetItem *> items;
    for (const StatistiquesDeliberations::TLigne &l : m_lignes) {
        // Made without a parent and handed over together by addTopLevelItems, which takes
        // ownership; the widget then handles one insertion instead of one for each row.
        auto *item = new QTreeWidgetItem(QStringList{l.Nom, l.Classe, l.Pourcentage, l.Echecs});
        item->setTextAlignment(2, Qt::AlignCenter);
        item->setTextAlignment(3, Qt::AlignCenter);
        items << item;
    }
    ListView1->addTopLevelItems(items);
}

// Sorts the data and redraws, so Lignes() gives the same order as the screen. A new search
// replaces m_lignes and the chosen order does not carry over.
void TFrmStatistiquesDeliberations::ListView1ColumnClick(int colonne)
{
    StatistiquesDeliberations::TrieLignes(m_lignes, colonne);
    AfficheLignes();
}

// Starts no search: it uses the list as it stands, while the subtitle is made from the criteria at
// the time of the call. The caller owns the report.
std::unique_ptr<TRapport2> TFrmStatistiquesDeliberations::PrepareRapport()
{
    QFile f(kModeleSd);
    // The template is read only if the file opens; otherwise the report receives an empty array.
    auto rapport =
        std::make_unique<TRapport2>(kTitreSd, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray());
    rapport->SetColumnsFromListView(ListView1);
    rapport->SetVariable(QStringLiteral("NomRapportSSTitre"),
                         StatistiquesDeliberations::SousTitre(Criteres()));
    rapport->SetVariable(QStringLiteral("AnneeScolaire"),
                         m_ecole ? m_ecole->GetLibelleAnneeScolaire() : QString());
    rapport->SetVariable(QStringLiteral("NomEcole"), GlobalParams.NOM_ECOLE);
    rapport->SetVariable(QStringLiteral("AdresseEcole"), GlobalParams.ADRS_ECOLE);
    rapport->SetVariable(QStringLiteral("CPEcole"), GlobalParams.CP_ECOLE);
    rapport->SetVariable(QStringLiteral("LocaliteEcole"), GlobalParams.LOCA_ECOLE);
    rapport->SetVariable(QStringLiteral("TelEcole"), GlobalParams.TEL_ECOLE);
    rapport->SetVariable(QStringLiteral("EmailEcole"), GlobalParams.MAIL_ECOLE);
    rapport->SetVariable(QStringLiteral("DateJour"), FormatDateLong(Clock::Today()));
    return rapport;
}

// Handles the two messages by their event type and returns at once; other events go to the base
// class.
void TFrmStatistiquesDeliberations::customEvent(QEvent *event)
{
    switch (int(event->type())) {
    case MSG_ANNEE_CHANGEE: {
        // The lines point to pupils of the year just freed.
        TFrmMain *main = TFrmMain::Instance();
        // The new year is taken from the main window. If there is none, m_ecole becomes null and
        // Refresh does nothing until a year is set again. The criteria are kept, but no search is
        // started for the new year.
        m_ecole = main ? main->Ecole() : nullptr;
        m_lignes.clear();
        ListView1->clear();
        lblResultat->clear();
        return;
    }
    case MSG_IMPRESSION: {
        // Held in a local so that the report lives until ShowReport returns.
        std::unique_ptr<TRapport2> rapport = PrepareRapport();
        rapport->ShowReport();
        return;
    }
    default:
        QWidget::customEvent(event);
    }
}

void RegisterStatistiquesDeliberationsCommand()
{
    TModuleCommand commande;
    // The module number is the position of the name in ModulesDroits; indexOf would give -1 if the
    // list did not contain it.
    commande.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    commande.ObjectName = QStringLiteral("btnStatistiquesDeliberations");
    commande.Caption = kTitreSd;
    commande.Action = [](TFrmMain &main) {
        main.SetPrintButtonMode(0);
        // The form is created by the lambda, with the parent it is given. If docking is refused,
        // the command stops there.
        if (!main.DockModuleForm([](QWidget *parent) { return new TFrmStatistiquesDeliberations(parent); },
                                 0))
            return;
        // The new form is fetched back from the main window, because the lambda keeps no pointer
        // to it. The cast gives null if the docked form is of another class.
        auto *f = qobject_cast<TFrmStatistiquesDeliberations *>(main.DockedForm());
        if (!f)
            return;
        // Given before the form is shown, so that the first criterion the user changes already has
        // a year to search.
        f->SetEcole(main.Ecole());
        f->show();
    };
    RegisterModuleCommand(std::move(commande));
}
