/*
 * Runs one of two bulk operations on the report cards of a chosen model's pupils, for one chosen
 * period: converting modular evaluations, or adding NC codes. One form serves both, and the
 * operation given to its constructor decides the titles, the NC box and whether overwritten grades
 * are asked about. The school and pupil must be handed over before the form is shown, since
 * showing it loads the models from the school. The choice of a model fills the periods, that of a
 * period fills the dates, and the start button reads both choices back from the combos' item data.
 * The functions at the end tie the two windows to the main window's commands.
 */
#include "reportcard/ui/Frm_CopieModuleVersBulletin.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "model/evaluation/Class_ModelesBulletins.h"
#include "model/school/QUIOCLASSE.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Names the widget and returns it in its own type, so that creating, naming and storing it in a
// member fit in one expression.
template <class T> T *NommeOutil(T *w, const char *nom)
{
    w->setObjectName(QString::fromLatin1(nom));
    return w;
}

// The combos keep raw object pointers as void * item data, so T must be the very type the combo
// was filled with. With no current item the data is an invalid QVariant, which reads as a null
// pointer; the callers take null to mean that nothing is chosen.
template <class T> T *ObjetCombo(const QComboBox *combo)
{
    return static_cast<T *>(combo->currentData().value<void *>());
}

} // namespace

// The public constructor stands for the conversion; the NC operation is reached through the
// protected one, from TfrmAjoutNCBulletin.
TFrmCopieModuleVersBulletin::TFrmCopieModuleVersBulletin(QWidget *parent)
    : TFrmCopieModuleVersBulletin(TOutilModules::Conversion, parent)
{
}

TFrmCopieModuleVersBulletin::TFrmCopieModuleVersBulletin(TOutilModules outil, QWidget *parent)
    : QDialog(parent), m_outil(outil)
{
    const bool conversion = outil == TOutilModules::Conversion;
    setObjectName(conversion ? QStringLiteral("FrmCopieModuleVersBulletin")
                             : QStringLiteral("frmAjoutNCBulletin"));
    setWindowTitle(conversion ? QStringLiteral("Conversion des évaluations modulaires")
                              : QStringLiteral("Bulletins"));
    auto *l = new QVBoxLayout(this);
    lblTitre = NommeOutil(new QLabel(this), "lblTitre");
    lblTitre->setText(conversion
                          ? QStringLiteral("Conversion des évaluations modulaires vers un bulletin classique")
                          : QStringLiteral("Ajout du code NC pour les matières non cotées"));
    QFont gras = lblTitre->font();
    gras.setBold(true);
    gras.setPointSize(gras.pointSize() + 2);
    lblTitre->setFont(gras);
    l->addWidget(lblTitre);
    if (conversion)
        l->addWidget(new QLabel(QStringLiteral("Convertir les évaluaions du "), this));

    auto *g = new QGridLayout;
    cmbModele = NommeOutil(new QComboBox(this), "cmbModele");
    cmbPeriode = NommeOutil(new QComboBox(this), "cmbPeriode");
    lblDatePeriode = NommeOutil(new QLabel(this), "lblDatePeriode");
    cbConvertiNC = NommeOutil(new QCheckBox(this), "cbConvertiNC");
    cbConvertiNC->setToolTip(QStringLiteral("Si pas de cote présente, indique NC"));
    g->addWidget(new QLabel(QStringLiteral("Modèle de bulletin : "), this), 0, 0);
    g->addWidget(cmbModele, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Choix de la période : "), this), 1, 0);
    g->addWidget(cmbPeriode, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Date concernées : "), this), 2, 0);
    g->addWidget(lblDatePeriode, 2, 1);
    auto *nc = new QLabel(QStringLiteral("Indiquer NC :"), this);
    nc->setToolTip(cbConvertiNC->toolTip());
    g->addWidget(nc, 3, 0);
    g->addWidget(cbConvertiNC, 3, 1);
    g->setColumnStretch(1, 1);
    l->addLayout(g);
    // The NC label and box are created for both operations and just hidden for the second, so
    // cbConvertiNC can be used without a null test.
    nc->setVisible(conversion);
    cbConvertiNC->setVisible(conversion);

    lblProgression = NommeOutil(new QLabel(QStringLiteral("Progression :"), this), "lblProgression");
    Caption1 = NommeOutil(new QLabel(this), "Caption1");
    Caption3 = NommeOutil(new QLabel(this), "Caption3");
    // Room for "100 %" is reserved at once, so that the row does not shift while the figure grows.
    Caption3->setMinimumWidth(Caption3->fontMetrics().horizontalAdvance(QStringLiteral("100 %")) + 4);
    Caption3->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ProgressBar1 = NommeOutil(new QProgressBar(this), "ProgressBar1");
    ProgressBar1->setTextVisible(false);
    auto *p = new QHBoxLayout;
    p->addWidget(lblProgression);
    p->addWidget(Caption1, 1);
    p->addWidget(Caption3);
    l->addLayout(p);
    l->addWidget(ProgressBar1);
    // These four appear when btnOkClick starts a run and stay up after it, showing the last state
    // reached.
    for (QWidget *w : std::initializer_list<QWidget *>{lblProgression, Caption1, Caption3, ProgressBar1})
        w->hide();

    auto *boutons = new QHBoxLayout;
    btnOk = NommeOutil(new QPushButton(QStringLiteral("Démarrer"), this), "btnOk");
    btnNo = NommeOutil(new QPushButton(QStringLiteral("Fermer"), this), "btnNo");
    boutons->addStretch(1);
    boutons->addWidget(btnOk);
    boutons->addWidget(btnNo);
    l->addLayout(boutons);
    resize(520, 260);

    // currentIndexChanged is emitted for changes made by code as well as by the user, which is why
    // the methods that refill a combo block its signals first.
    connect(cmbModele, &QComboBox::currentIndexChanged, this, &TFrmCopieModuleVersBulletin::cmbModeleChange);
    connect(cmbPeriode, &QComboBox::currentIndexChanged, this,
            &TFrmCopieModuleVersBulletin::cmbPeriodeChange);
    connect(btnOk, &QPushButton::clicked, this, &TFrmCopieModuleVersBulletin::btnOkClick);
    connect(btnNo, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmCopieModuleVersBulletin::~TFrmCopieModuleVersBulletin() = default;

// The pointers are kept, not owned. This has to run before the form is shown, because FormShow
// builds the list of models from m_ecole.
void TFrmCopieModuleVersBulletin::Init(TEcole *ecole, TEleve *eleve)
{
    m_ecole = ecole;
    m_eleve = eleve;
}

void TFrmCopieModuleVersBulletin::InitCopie(TEcole *ecole, TEleve *eleve)
{
    Init(ecole, eleve);
}

// The models are loaded again at each show, so the form reopens with neither model nor period
// chosen.
void TFrmCopieModuleVersBulletin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

// The combos and m_modeles hold raw pointers to models and periods; they are emptied here so that
// a closed form keeps none of them.
void TFrmCopieModuleVersBulletin::closeEvent(QCloseEvent *event)
{
    FormClose();
    QDialog::closeEvent(event);
}

void TFrmCopieModuleVersBulletin::FormShow()
{
    m_modeles = ModelesOutilsModules(m_ecole);
    // Adding a first item to an empty combo makes it current and would call cmbModeleChange with a
    // model nobody chose. With the signals blocked, the slot runs once, through the direct call
    // below.
    const QSignalBlocker bloque(cmbModele);
    cmbModele->clear();
    for (const auto &m : std::as_const(m_modeles))
        cmbModele->addItem(m.first, QVariant::fromValue(static_cast<void *>(m.second)));
    cmbModele->setCurrentIndex(-1);
    // Called by hand because the blocked combo emits nothing; it clears the periods and dates left
    // by an earlier show.
    cmbModeleChange();
}

void TFrmCopieModuleVersBulletin::FormClose()
{
    const QSignalBlocker bloque(cmbModele);
    const QSignalBlocker bloquePeriode(cmbPeriode);
    cmbModele->clear();
    cmbPeriode->clear();
    m_modeles.clear();
}

void TFrmCopieModuleVersBulletin::cmbModeleChange()
{
    // The period's slot stays silent while its list is rebuilt, so the dates label has to be
    // cleared here too. Without a model the list stays empty, and btnOkClick then finds no period.
    const QSignalBlocker bloque(cmbPeriode);
    cmbPeriode->clear();
    lblDatePeriode->clear();
    auto *modele = ObjetCombo<TModeleBulletin>(cmbModele);
    if (!modele)
        return;
    for (const auto &p : PeriodesOutilsModules(modele))
        cmbPeriode->addItem(p.first, QVariant::fromValue(static_cast<void *>(p.second)));
    // No period is preselected, so a run cannot start on one the user did not pick.
    cmbPeriode->setCurrentIndex(-1);
}

void TFrmCopieModuleVersBulletin::cmbPeriodeChange()
{
    lblDatePeriode->clear();
    if (auto *periode = ObjetCombo<TModeleBulletinPeriode>(cmbPeriode))
        lblDatePeriode->setText(LibelleDatesPeriode(periode));
}

// Called back by the run with a zero-based position. For n = 5 the maximum is 4, so i = 4 fills
// the bar. With n = 1 the maximum would be 0, which a QProgressBar shows as a busy indicator, so
// then the caption alone changes.
void TFrmCopieModuleVersBulletin::Progression(int i, int n, const QString &libelle)
{
    Caption1->setText(libelle);
    if (n > 1) {
        ProgressBar1->setMaximum(n - 1);
        ProgressBar1->setValue(i);
        Caption3->setText(PourcentageOutilsModules(i, n));
        m_pourcentages << Caption3->text();
    }
    // Painted now, without running the event loop: no click reaches the
    // window while a card is half-done.
    for (QWidget *w : std::initializer_list<QWidget *>{Caption1, Caption3, ProgressBar1})
        if (w->isVisible())
            w->repaint();
}

// The checks go from cheap to costly: model, period, right to modify, then the count of grades to
// be replaced. Each refusal returns before the buttons are disabled and before ExecuteOutilModules
// is called.
void TFrmCopieModuleVersBulletin::btnOkClick()
{
    auto *modele = ObjetCombo<TModeleBulletin>(cmbModele);
    if (!modele) {
        ShowMessage(QStringLiteral("Veuillez sélectionner un modèle de bulletin"));
        return;
    }
    auto *periode = ObjetCombo<TModeleBulletinPeriode>(cmbPeriode);
    if (!periode) {
        ShowMessage(QStringLiteral("Veuillez sélectionner une période"));
        return;
    }
    if (!CheckDroitModification(m_ecole, nullptr, CurrentUser.NomUtilisateur))
        return;
    QList<TEleve *> eleves;
    // The box is hidden for the NC operation, so its state counts for a conversion alone.
    const bool nc = m_outil == TOutilModules::Conversion && cbConvertiNC->isChecked();
    try {
        eleves = ElevesOutilsModules(m_ecole, modele);
        if (m_outil == TOutilModules::Conversion) {
            // Counted with the same pupils, period, NC choice and pupil as the run below, so that
            // the question matches what the run will do. A count of 0 starts the run without
            // asking.
            const int ecrasees = CompteCotesEcrasees(eleves, periode, nc, m_eleve);
            if (ecrasees > 0 && !AskConfirmation(MessageConfirmationCotesEcrasees(ecrasees)))
                return;
        }
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    // A second run from the same window starts its list of percentages afresh.
    m_pourcentages.clear();
    for (QWidget *w : std::initializer_list<QWidget *>{lblProgression, Caption1, Caption3, ProgressBar1})
        w->show();
    Caption3->clear();
    ProgressBar1->setValue(0);
    btnOk->setEnabled(false);
    btnNo->setEnabled(false);
    const TResultatOutilModules resultat =
        ExecuteOutilModules(m_outil, eleves, periode, nc, m_eleve,
                            [this](int i, int n, const QString &libelle) { Progression(i, n, libelle); });
    btnOk->setEnabled(true);
    btnNo->setEnabled(true);
    // An empty text means there is nothing to report, and the run then ends without a message box.
    const QString echecs = MessageNonTraites(resultat);
    if (!echecs.isEmpty())
        ShowWarning(echecs);
}

// Same form and same run, with the NC titles, without the NC box and without the question about
// replaced grades.
TfrmAjoutNCBulletin::TfrmAjoutNCBulletin(QWidget *parent)
    : TFrmCopieModuleVersBulletin(TOutilModules::AjoutNC, parent)
{
}

void TfrmAjoutNCBulletin::InitAjoutNC(TEcole *ecole, TEleve *eleve)
{
    Init(ecole, eleve);
}

// ---------------------------------------------------------------- the main window's entries

void btnConversionModuleClick(TFrmMain &main)
{
    {
        // The inner block destroys the form before the message goes out, and the catch keeps an
        // exception from skipping that message.
        TFrmCopieModuleVersBulletin fenetre(&main);
        fenetre.InitCopie(main.Ecole(), main.EleveSelectionne());
        try {
            ShowModal(fenetre);
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    // Whatever the run did, the open cards are read again.
    TWindowMessage message(MSG_BULLETINS_MODIFIES);
    SendToAllWindows(message);
}

void InsertiondescodesNC1Click(TFrmMain &main)
{
    TfrmAjoutNCBulletin fenetre(&main);
    fenetre.InitAjoutNC(main.Ecole(), main.EleveSelectionne());
    ShowModal(fenetre);
}

// The conversion is registered under a module and the NC codes as a menu item. ObjectName is the
// key by which UnregisterOutilsModulesCommands removes each one, so the two functions must use the
// same strings.
void RegisterOutilsModulesCommands()
{
    TModuleCommand conversion;
    // The module number is the position of its name in ModulesDroits, so it follows any reordering
    // of that list.
    conversion.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    conversion.ObjectName = QStringLiteral("btnConversionModule");
    conversion.Caption = QStringLiteral("Conversion des évaluations modulaires");
    conversion.Action = &btnConversionModuleClick;
    RegisterModuleCommand(std::move(conversion));
    TModuleCommand nc;
    nc.ObjectName = QStringLiteral("InsertiondescodesNC1");
    nc.Caption = QStringLiteral("Insertion des codes NC");
    nc.Action = &InsertiondescodesNC1Click;
    RegisterMenuCommand(std::move(nc));
}

void UnregisterOutilsModulesCommands()
{
    UnregisterModuleCommand(QStringLiteral("btnConversionModule"));
    UnregisterMenuCommand(QStringLiteral("InsertiondescodesNC1"));
}
