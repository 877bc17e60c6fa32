/*
 * Walks the user through four pages, from the kind of absence to the day and hours, the pupils to
 * report and the send itself, then texts the families of the ticked pupils. Each page leaves its
 * choice in widgets or in m_heures, and the later pages read it from there: the pupil search needs
 * the type, date and hours, and the send needs the ticked rows. Finish picks one route (messenger,
 * phone or provider) and runs it once per wizard. The outcome is shared through two flags:
 * m_envoye says that a run has begun, m_echec that it was cut short, and together they decide
 * which buttons work and whether the window may close. The last function puts the wizard behind a
 * command of the main window.
 */
#include "documents/ui/Wiz_Gsm.h"

#include "core/CommLibrary.h"
#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/SchoolServices.h"
#include "core/SmsSending.h"
#include "core/TBaseClasse.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/NumberRoutines.h"
#include "core/base/TextRoutines.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/BackgroundCall.h"
#include "core/ui/ListRoutines.h"
#include "documents/GsmModem.h"
#include "documents/ui/ReglagesMessagerie.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_InProgress.h"
#include "shell/Frm_Main.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMutex>
#include <QMutexLocker>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kWizGsmTitre = QStringLiteral("Communication des absences et des retards injustifiées par SMS");
const QString kWizGsmRecherche = QStringLiteral("Recherche des élèves en cours...");
// Starts with a colon because FailStep2 appends it to the pupil's name already shown in the label.
const QString kWizGsmEchecSms = QStringLiteral(": Impossible d'envoyer le message SMS");

// Boxes raised on the worker thread (a missing library, a Spryng account
// not set) wait for the send to return and are then shown on the window's
// thread: a box is a widget. They are all OK boxes; a question would get No.
class TWizGsmDeferredBoxes : public ScopedMessageResponder
{
public:
    // Called on whichever thread raises the box, so it only stores a copy and answers at once. A
    // YesNo box gets No, so nothing is agreed to on the user's behalf; anything else gets Ok.
    MessageAnswer Answer(const MessageRequest &box) override
    {
        QMutexLocker lock(&m_mutex);
        m_boxes << box;
        return box.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Ok;
    }
    // Hands over the stored boxes and leaves the list empty in one locked step, so a box is never
    // shown twice.
    QList<MessageRequest> Take()
    {
        QMutexLocker lock(&m_mutex);
        return std::exchange(m_boxes, {});
    }

private:
    // Guards m_boxes, which the worker fills and the window's thread empties.
    QMutex m_mutex;
    QList<MessageRequest> m_boxes;
};

// Replays a stored box with the function that matches its kind. The answer to a question is
// dropped here, since the code that asked already got its reply from Answer.
void WizGsmShowBox(const MessageRequest &box)
{
    switch (box.kind) {
    case MessageKind::Information:
        ShowInfo(box.text);
        break;
    case MessageKind::Warning:
        ShowWarning(box.text);
        break;
    case MessageKind::Error:
        ShowError(box.text);
        break;
    case MessageKind::Question:
        AskConfirmation(box.text);
        break;
    case MessageKind::Plain:
        ShowMessage(box.text);
        break;
    }
}

// A PARAM integer the main window reads at start (0 when not a number).
int WizGsmParamEntier(const QString &code)
{
    // The code is bound as a parameter, not pasted into the SQL. A missing row, an empty value and
    // a text such as "COM3" all give 0, while " 3 " gives 3 thanks to the trim; a caller can't
    // tell a stored 0 from a missing one.
    TQueryInternal q;
    q.SetRequestLive(false);
    q.SQL().Add(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = :sCode"));
    q.ParamByName(QStringLiteral("sCode")).SetAsString(code);
    q.Open();
    return q.Eof() ? 0 : q.Fields(0).AsString().trimmed().toInt();
}

// Word wrap matters here because several of these labels receive whole sentences, whose length
// changes with the type chosen.
QLabel *WizGsmLabel(const QString &name, const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The order of construction matters. The date edit's handler writes to lblDate, which only exists
// after BuildEndPage, so no date may be set before the four pages are built. ShowPage comes last
// because it updates the heading labels and the buttons, which must exist by then.
TWizGsm::TWizGsm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WizGsm"));
    setWindowTitle(QStringLiteral("Envoi de sms"));
    resize(620, 480);

    auto *entete = new QWidget(this);
    entete->setObjectName(QStringLiteral("panEntete"));
    entete->setAutoFillBackground(true);
    QPalette pal = entete->palette();
    pal.setColor(QPalette::Window, Qt::white);
    entete->setPalette(pal);
    lblTitre = WizGsmLabel(QStringLiteral("lblTitre"), QString(), entete);
    QFont gras = lblTitre->font();
    gras.setBold(true);
    lblTitre->setFont(gras);
    lblSousTitre = WizGsmLabel(QStringLiteral("lblSousTitre"), QString(), entete);
    auto *enteteLayout = new QVBoxLayout(entete);
    enteteLayout->addWidget(lblTitre);
    enteteLayout->addWidget(lblSousTitre);

    m_pages = new QStackedWidget(this);
    BuildPage1();
    BuildPage2();
    BuildPage3();
    BuildEndPage();

    btnPrecedent = new QPushButton(QStringLiteral("< Précédent"), this);
    btnPrecedent->setObjectName(QStringLiteral("btnPrecedent"));
    btnSuivant = new QPushButton(QStringLiteral("Suivant >"), this);
    btnSuivant->setObjectName(QStringLiteral("btnSuivant"));
    btnTerminer = new QPushButton(QStringLiteral("Terminer"), this);
    btnTerminer->setObjectName(QStringLiteral("btnTerminer"));
    btnAnnuler = new QPushButton(QStringLiteral("Annuler"), this);
    btnAnnuler->setObjectName(QStringLiteral("btnAnnuler"));
    auto *boutons = new QHBoxLayout;
    boutons->addStretch();
    for (QPushButton *b : {btnPrecedent, btnSuivant, btnTerminer, btnAnnuler}) {
        // Qt makes the push buttons of a dialog auto-default, so Enter in the date edit could
        // press one of them. Turning this off means that moving on or sending takes a deliberate
        // press.
        b->setAutoDefault(false);
        boutons->addWidget(b);
    }
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(entete);
    layout->addWidget(m_pages, 1);
    layout->addLayout(boutons);

    connect(btnSuivant, &QPushButton::clicked, this, &TWizGsm::Next);
    connect(btnPrecedent, &QPushButton::clicked, this, &TWizGsm::Back);
    connect(btnTerminer, &QPushButton::clicked, this, &TWizGsm::Finish);
    connect(btnAnnuler, &QPushButton::clicked, this, &TWizGsm::CancelWizard);

    // A new QDateEdit starts on 1 January 2000; moving it to today also fires dateChanged, which
    // gives the end page its first date text.
    dtPeriode1->setDate(Clock::Today().ToDate());
    ShowPage(wpSelectionTypeAbsence);
}

TWizGsm::~TWizGsm() = default;

void TWizGsm::BuildPage1()
{
    wpSelectionTypeAbsence = new QWidget(m_pages);
    wpSelectionTypeAbsence->setObjectName(QStringLiteral("wpSelectionTypeAbsence"));
    rbAbsence = new QRadioButton(QStringLiteral("Absences"), wpSelectionTypeAbsence);
    rbAbsence->setObjectName(QStringLiteral("rbAbsence"));
    // One of the two must be ticked from the start, because the first page lets the user go on
    // without any check.
    rbAbsence->setChecked(true);
    rbRetard = new QRadioButton(QStringLiteral("Retards"), wpSelectionTypeAbsence);
    rbRetard->setObjectName(QStringLiteral("rbRetard"));
    auto *l = new QVBoxLayout(wpSelectionTypeAbsence);
    l->addWidget(rbAbsence);
    l->addWidget(rbRetard);
    l->addStretch();
    m_pages->addWidget(wpSelectionTypeAbsence);
    // m_entetes holds the title and subtitle of each page, keyed by the page widget; ShowPage
    // reads it each time a page comes up.
    m_entetes[wpSelectionTypeAbsence] = {kWizGsmTitre,
                                         QStringLiteral("Etape n°1 : Choix du type d'absences injustifiées")};
}

void TWizGsm::BuildPage2()
{
    wpSelectionHeure = new QWidget(m_pages);
    wpSelectionHeure->setObjectName(QStringLiteral("wpSelectionHeure"));
    lblChoixDate = WizGsmLabel(QStringLiteral("lblChoixDate"), QString(), wpSelectionHeure);
    dtPeriode1 = new QDateEdit(wpSelectionHeure);
    dtPeriode1->setObjectName(QStringLiteral("dtPeriode1"));
    dtPeriode1->setCalendarPopup(true);
    dtPeriode1->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    // The end page's date follows the date chosen, not only the hour boxes:
    // it must name the day the SMS will speak of.
    connect(dtPeriode1, &QDateEdit::dateChanged, this, [this] { lblDate->setText(FormatDateLong(Date())); });
    lblChoixHeure = WizGsmLabel(QStringLiteral("lblChoixHeure"), QString(), wpSelectionHeure);
    PanHeure = new QWidget(wpSelectionHeure);
    PanHeure->setObjectName(QStringLiteral("PanHeure"));
    auto *grille = new QGridLayout(PanHeure);
    // Hours 1 to 10 fill two columns of five, top to bottom: hour 7 gives row 6 % 5 = 1 and column
    // 6 / 5 = 1, so it stands beside hour 2.
    for (int h = 1; h <= 10; ++h) {
        auto *cb = new QCheckBox(LibelleHeureSms(h) + QStringLiteral(" heure"), PanHeure);
        cb->setObjectName(QStringLiteral("cb%1").arg(h));
        // CollectHours gets the hour number back from this property, so the caption can change
        // without touching the selection.
        cb->setProperty("tag", h);
        grille->addWidget(cb, (h - 1) % 5, (h - 1) / 5);
        // clicked fires on a user's action and not on setChecked, so code that ticks a box itself
        // must call CollectHours to bring m_heures up to date.
        connect(cb, &QCheckBox::clicked, this, &TWizGsm::CollectHours);
        cbHeures << cb;
    }
    auto *l = new QVBoxLayout(wpSelectionHeure);
    l->addWidget(lblChoixDate);
    l->addWidget(dtPeriode1, 0, Qt::AlignLeft);
    l->addWidget(lblChoixHeure);
    l->addWidget(PanHeure);
    l->addStretch();
    m_pages->addWidget(wpSelectionHeure);
    m_entetes[wpSelectionHeure] = {kWizGsmTitre,
                                   QStringLiteral("Etape n°2 : Choix des heures d'absences non justifiées")};
}

void TWizGsm::BuildPage3()
{
    wmInteriorWizardPage1 = new QWidget(m_pages);
    wmInteriorWizardPage1->setObjectName(QStringLiteral("wmInteriorWizardPage1"));
    ListView1 = new QTreeWidget(wmInteriorWizardPage1);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setRootIsDecorated(false);
    // Qt's own sorting stays off, so rows keep the order of the search until a header click
    // reaches SortColumn.
    ListView1->setSortingEnabled(false);
    ListView1->setHeaderLabels({QStringLiteral("Nom Prénom"), QStringLiteral("Classe"),
                                QStringLiteral("Tel SMS"), QStringLiteral("Tel SMS 2"),
                                QStringLiteral("Heures d'abs.")});
    const int largeurs[] = {160, 80, 90, 90, 87};
    for (int c = 0; c < 5; ++c)
        ListView1->setColumnWidth(c, largeurs[c]);
    // A header emits sectionClicked only when its sections are clickable, and with built-in
    // sorting off this has to be asked for.
    ListView1->header()->setSectionsClickable(true);
    connect(ListView1->header(), &QHeaderView::sectionClicked, this, &TWizGsm::SortColumn);
    // Ticking or unticking a single row arrives here, so that Suivant follows the number of ticked
    // rows.
    connect(ListView1, &QTreeWidget::itemChanged, this, [this] { UpdateButtons(); });
    btnSelectAll = new QPushButton(QStringLiteral("Tout sélectionner"), wmInteriorWizardPage1);
    btnSelectAll->setObjectName(QStringLiteral("btnSelectAll"));
    btnSelectNone = new QPushButton(QStringLiteral("Tout désélectionner"), wmInteriorWizardPage1);
    btnSelectNone->setObjectName(QStringLiteral("btnSelectNone"));
    connect(btnSelectAll, &QPushButton::clicked, this, [this] {
        SetListViewChecked(ListView1, true);
        UpdateButtons();
    });
    connect(btnSelectNone, &QPushButton::clicked, this, [this] {
        SetListViewChecked(ListView1, false);
        UpdateButtons();
    });
    auto *b = new QHBoxLayout;
    b->addWidget(btnSelectAll);
    b->addWidget(btnSelectNone);
    b->addStretch();
    auto *l = new QVBoxLayout(wmInteriorWizardPage1);
    l->addWidget(ListView1, 1);
    l->addLayout(b);
    m_pages->addWidget(wmInteriorWizardPage1);
    m_entetes[wmInteriorWizardPage1] = {
        kWizGsmTitre,
        QStringLiteral("Etape n°3 : Choisissez les élèves dont vous souhaitez prévenir les parents")};
}

void TWizGsm::BuildEndPage()
{
    wmWelcomeWizardPage1 = new QWidget(m_pages);
    wmWelcomeWizardPage1->setObjectName(QStringLiteral("wmWelcomeWizardPage1"));
    QWidget *p = wmWelcomeWizardPage1;
    lblDate = WizGsmLabel(QStringLiteral("lblDate"), QString(), p);
    lblTextHeure =
        WizGsmLabel(QStringLiteral("lblTextHeure"),
                    QStringLiteral("Vous avez choisi de signaler les abences aux heures suivantes:"), p);
    lblHeure = WizGsmLabel(QStringLiteral("lblHeure"), QString(), p);
    QFont gras = lblDate->font();
    gras.setBold(true);
    lblDate->setFont(gras);
    lblHeure->setFont(gras);
    lblStep1 =
        WizGsmLabel(QStringLiteral("lblStep1"), QStringLiteral(">> Initialisation de la connexion "), p);
    lblStep2 = WizGsmLabel(QStringLiteral("lblStep2"), QStringLiteral(">> Envoi d'un SMS pour"), p);
    lblStep3 = WizGsmLabel(QStringLiteral("lblStep3"), QStringLiteral(">> Cloture de la communication"), p);
    lblStep1Error = WizGsmLabel(QStringLiteral("lblStep1Error"), QString(), p);
    lblStep2Error = WizGsmLabel(QStringLiteral("lblStep2Error"), QString(), p);
    lblStep3Error = WizGsmLabel(QStringLiteral("lblStep3Error"), QString(), p);
    cbCloseWizard =
        new QCheckBox(QStringLiteral("Fermer l'assistant à la fin de la procédure d'envoi des messages"), p);
    cbCloseWizard->setObjectName(QStringLiteral("cbCloseWizard"));
    // Ticked by default: after a run without failure, Finish closes the wizard by itself.
    cbCloseWizard->setChecked(true);
    // Each step has its caption in column 0 and its outcome in column 1. The second column takes
    // the spare width because it carries names and error sentences.
    auto *etapes = new QGridLayout;
    etapes->addWidget(lblStep1, 0, 0);
    etapes->addWidget(lblStep1Error, 0, 1);
    etapes->addWidget(lblStep2, 1, 0);
    etapes->addWidget(lblStep2Error, 1, 1);
    etapes->addWidget(lblStep3, 2, 0);
    etapes->addWidget(lblStep3Error, 2, 1);
    etapes->setColumnStretch(1, 1);
    auto *l = new QVBoxLayout(p);
    l->addWidget(lblDate);
    l->addWidget(lblTextHeure);
    l->addWidget(lblHeure);
    l->addSpacing(12);
    l->addLayout(etapes);
    l->addStretch();
    l->addWidget(cbCloseWizard);
    m_pages->addWidget(p);
    m_entetes[p] = {QStringLiteral("Fin de l'assitant de signalement des absences par SMS"),
                    QStringLiteral("Vous avez choisi de signaler les abences pour la date suivante:")};
    // The step labels stay out of sight until a send begins, so the page first shows only the
    // summary of the choices.
    HideSteps();
}

// Keeps the pointers without taking ownership: the three objects must outlive the wizard. Call it
// before the pupil list is reached, since FillStudentList does nothing without a school.
void TWizGsm::Init(TEcole *ecole, TEleve *eleve, TClasse *classe)
{
    m_ecole = ecole;
    m_eleve = eleve;
    m_classe = classe;
}

QWidget *TWizGsm::CurrentPage() const
{
    return m_pages->currentWidget();
}

TTypeAbsenceSms TWizGsm::Type() const
{
    return rbRetard->isChecked() ? TTypeAbsenceSms::Retard : TTypeAbsenceSms::Absence;
}

TDateTime TWizGsm::Date() const
{
    return TDateTime::FromDate(dtPeriode1->date());
}

void TWizGsm::SetDate(TDateTime date)
{
    dtPeriode1->setDate(date.ToDate());
}

// Qt also sends show events when the window system restores a minimised window; those are
// spontaneous and are left alone, otherwise the user would be thrown back to the first page. A
// date passed to SetDate before the dialog is shown is replaced by today's.
void TWizGsm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // FormShow: today's date, the first page.
    dtPeriode1->setDate(Clock::Today().ToDate());
    ShowPage(wpSelectionTypeAbsence);
}

// The single way to change page, so that heading and buttons always match it. The heading is
// copied from m_entetes at this moment: a text changed in the map afterwards shows only at the
// next call.
void TWizGsm::ShowPage(QWidget *page)
{
    m_pages->setCurrentWidget(page);
    const auto entete = m_entetes.value(page);
    lblTitre->setText(entete.first);
    lblSousTitre->setText(entete.second);
    UpdateButtons();
}

// Works out the buttons from the current page alone, so it can be called after any change. Suivant
// needs at least one hour on the hours page and at least one ticked row on the list page, and is
// off on the end page. Once m_envoye is set, Précédent and Terminer stay off, which keeps the
// choices fixed and prevents a second send.
void TWizGsm::UpdateButtons()
{
    QWidget *page = CurrentPage();
    const bool fin = page == wmWelcomeWizardPage1;
    btnPrecedent->setEnabled(page != wpSelectionTypeAbsence && !m_envoye);
    bool suivant = !fin;
    if (page == wpSelectionHeure)
        suivant = m_heures.any();
    else if (page == wmInteriorWizardPage1)
        suivant = ListViewHasChecked(ListView1);
    btnSuivant->setEnabled(suivant);
    btnTerminer->setEnabled(fin && !m_envoye);
}

// Rewrites the texts of the later pages for absences or for late arrivals. It must run before the
// hours page is shown, because it changes that page's entry in m_entetes and ShowPage copies the
// entry. Running it at each departure from the first page means that a user who comes back and
// changes the type gets matching texts.
void TWizGsm::LeaveTypePage()
{
    const bool absences = Type() == TTypeAbsenceSms::Absence;
    lblChoixDate->setText(
        absences ? QStringLiteral(
                       "Choisissez la date pour laquelle vous souhaitez signaler les absences injustifiées")
                 : QStringLiteral(
                       "Choisissez la date pour laquelle vous souhaitez signaler les retards injustifiés"));
    lblChoixHeure->setText(
        absences
            ? QStringLiteral(
                  "Choisissez les heures de cours dont vous souhaitez signaler les absences injustifiées")
            : QStringLiteral(
                  "Choisissez les heures de cours dont vous souhaitez signaler les retards injustifiés"));
    ListView1->headerItem()->setText(4, absences ? QStringLiteral("Heures d'abs.")
                                                 : QStringLiteral("Heures retard"));
    m_entetes[wmWelcomeWizardPage1] = {
        absences ? QStringLiteral("Fin de l'assitant de signalement des absences par SMS")
                 : QStringLiteral("Fin de l'assitant de signalement des retards par SMS"),
        absences ? QStringLiteral("Vous avez choisi de signaler les abences pour la date suivante:")
                 : QStringLiteral("Vous avez choisi de signaler les retards pour la date suivante:")};
    // Only the subtitle depends on the type; the title set by BuildPage2 is kept.
    m_entetes[wpSelectionHeure].second =
        absences ? QStringLiteral("Etape n°2 : Choix des heures d'absences injustifiées")
                 : QStringLiteral("Etape n°2 : Choix des heures de retard injustifiés");
    lblTextHeure->setText(
        absences ? QStringLiteral("Vous avez choisi de signaler les abences aux heures suivantes:")
                 : QStringLiteral("Vous avez choisi de signaler les retards aux heures suivantes:"));
}

// Moves one page on and does the work tied to leaving or entering a page. The end page has no
// branch: only Finish acts from there.
void TWizGsm::Next()
{
    QWidget *page = CurrentPage();
    if (page == wpSelectionTypeAbsence) {
        LeaveTypePage();
        ShowPage(wpSelectionHeure);
    } else if (page == wpSelectionHeure) {
        // The page is shown before the search and the events are processed, so the user sees the
        // empty list and not a frozen hours page while pupils are looked up.
        ShowPage(wmInteriorWizardPage1);
        // Entering the list going forward builds it again.
        QCoreApplication::processEvents();
        FillStudentList();
        // ShowPage judged the button on the list as it was before the search. The new rows are all
        // unticked and were added with the list's signals blocked, so the state has to be worked
        // out again here.
        UpdateButtons();
    } else if (page == wmInteriorWizardPage1) {
        ShowPage(wmWelcomeWizardPage1);
    }
}

// Going back never clears anything. From the end page the user finds the ticks as they were; from
// the list, returning to the hours and pressing Suivant rebuilds the rows and so loses the ticks.
void TWizGsm::Back()
{
    QWidget *page = CurrentPage();
    if (page == wpSelectionHeure)
        ShowPage(wpSelectionTypeAbsence);
    else if (page == wmInteriorWizardPage1)
        ShowPage(wpSelectionHeure);
    else if (page == wmWelcomeWizardPage1)
        ShowPage(wmInteriorWizardPage1);
}

void TWizGsm::CollectHours()
{
    // Rebuilt from nothing at each click, so unticking needs no case of its own. The tag is the
    // bit number: ticking hours 1 and 3 sets bits 1 and 3, and bit 0 stays clear. The mask with 15
    // leaves the tags 1 to 10 unchanged.
    m_heures.reset();
    // In the panel's order.
    for (QCheckBox *cb : PanHeure->findChildren<QCheckBox *>(QString(), Qt::FindDirectChildrenOnly))
        if (cb->isChecked())
            m_heures.set(size_t(cb->property("tag").toInt() & 15));
    lblHeure->setText(TexteHeuresSms(m_heures) + QStringLiteral(" heure(s)"));
    lblDate->setText(FormatDateLong(Date()));
    UpdateButtons();
}

// Called once per pupil, with positions counted from 0 to `last`; returns true when the user has
// cancelled. Position 0 must come first, since it starts the clock that the later calls read.
bool TWizGsm::ShowSearchProgress(int position, int last, const QString &text)
{
    // The window comes once the search has lasted ProgressIntervalMs and is
    // repainted that often at most: a quick search shows none.
    if (position == 0 && !m_progress)
        m_progressClock.start();
    // Near the end no window is opened any more: at `last` it would be closed again by the same
    // call.
    if (!m_progress && m_progressClock.elapsed() >= ProgressIntervalMs && position < last) {
        m_progress = std::make_unique<TFrmInProgress>(this);
        m_progress->SetTitle(QStringLiteral("Création de la liste des élèves ayant un suivi SMS"),
                             QStringLiteral("Création de la liste des élèves ayant un suivi SMS"));
        m_progress->show();
        // An invalid clock marks a window that has not been filled yet, so the test below paints
        // it at once instead of waiting for another interval.
        m_progressClock.invalidate();
    }
    if (!m_progress)
        return false;
    // isValid is tested first because the elapsed time of an invalid clock is undefined. The last
    // position is painted whatever the time, so the bar ends full.
    if (!m_progressClock.isValid() || position >= last || m_progressClock.elapsed() >= ProgressIntervalMs) {
        m_progress->SetTexts(text, QString());
        m_progress->SetProgress(position, last);
        m_progressClock.start();
    }
    // Read before the window is destroyed just below, as the answer lives in the window.
    const bool annule = m_progress->Cancelled();
    if (position >= last || annule) {
        m_progress.reset();
        QCoreApplication::processEvents();
    }
    return annule;
}

// Gives back the pupil that FillStudentList attached to the row, or null for a null row. The pupil
// still belongs to the school, so the caller must not delete it.
TEleve *TWizGsm::RowStudent(const QTreeWidgetItem *item)
{
    return item ? static_cast<TEleve *>(const_cast<void *>(ItemObject(item))) : nullptr;
}

void TWizGsm::FillStudentList()
{
    // Cleared before the early return, so a cancelled search never weighs on the next one.
    m_rechercheAnnulee = false;
    if (!m_ecole)
        return;
    ListView1->clear();
    // The day's marks of every pupil in one read, instead of a register a
    // pupil: no register is made, so none is released either, and the
    // pupil and class of the main window keep theirs.
    const std::map<int, TAbsenceSmsJour> jour = LitAbsencesSmsJour(Date(), Type(), m_heures);
    // Pupils who have left are counted too, because the loop takes a position for each pupil
    // before it skips those. With 28 present and 2 gone, the last position is 29 and the positions
    // run from 0 to 29.
    const int dernier = m_ecole->NbElevesPresents + m_ecole->NbElevesSortis - 1;
    int compte = 0;
    QList<QTreeWidgetItem *> lignes;
    // Keeps itemChanged quiet until the function returns; otherwise filling the list could run
    // UpdateButtons while it is still incomplete.
    const QSignalBlocker bloque(ListView1);
    // The break below leaves only the inner loop; the flag in this condition is what stops the
    // remaining classes.
    for (int c = 0; c < m_ecole->NbClasses() && !m_rechercheAnnulee; ++c) {
        TClasse *classe = m_ecole->GetClasse(c);
        for (int s = 0; s < classe->NbEleves(); ++s) {
            // A cancel ends the search: the rows found so far stay listed.
            if (ShowSearchProgress(compte++, dernier, kWizGsmRecherche)) {
                m_rechercheAnnulee = true;
                break;
            }
            TEleve *eleve = classe->GetEleve(s);
            if (eleve->FlgSortie)
                continue;
            // A pupil is listed only with an entry for the chosen day, type and hours and with a
            // first number. A second number alone is not enough.
            const auto it = jour.find(eleve->ELEVE_ID);
            if (it == jour.end() || it->second.TelSms.isEmpty())
                continue;
            // The column order is a contract: SortColumn, MessageOf and the send methods read
            // class, first number, second number and hours as columns 1, 2, 3 and 4.
            auto *item = new QTreeWidgetItem({eleve->GetNomPrenom(), classe->GetLibelle(), it->second.TelSms,
                                              it->second.TelSmsResponsable2, it->second.Heures});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            // Qt draws a check box only once a check state is set, so this line is needed even for
            // an unticked row. Starting unticked means no family is written to without being
            // chosen.
            item->setCheckState(0, Qt::Unchecked);
            // Ties the row to its pupil by pointer, so the link survives sorting; the rows must
            // not be used after the school's pupils are gone.
            SetItemObject(item, eleve);
            lignes << item;
        }
    }
    // A search that ended before its last pupil leaves its window open.
    if (m_progress) {
        m_progress.reset();
        QCoreApplication::processEvents();
    }
    // The rows are added in one go, which saves a list update per pupil, and from here on the list
    // owns them.
    ListView1->addTopLevelItems(lignes);
}

void TWizGsm::SortColumn(int column)
{
    // The hours column does not sort.
    static const ListCompare compares[] = {CompareCaption, CompareSubItem1, CompareSubItem2, CompareSubItem3};
    // Also protects the table above, which has four entries for columns 0 to 3.
    if (column < 0 || column > 3)
        return;
    CustomSortItems(ListView1, compares[column], 0);
}

// Collects the rows in the order shown, so a sort by class also makes the messages go out class by
// class.
QList<QTreeWidgetItem *> TWizGsm::TickedRows() const
{
    QList<QTreeWidgetItem *> rows;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i)
        if (ListView1->topLevelItem(i)->checkState(0) == Qt::Checked)
            rows << ListView1->topLevelItem(i);
    return rows;
}

// Gathers what the text of one message needs, from the row, its pupil and the wizard's current
// type and date. The row must come from FillStudentList, as its pupil is used without a null test.
TMessageAbsenceSms TWizGsm::MessageOf(const QTreeWidgetItem *item) const
{
    const TEleve *eleve = RowStudent(item);
    TMessageAbsenceSms m;
    m.Prenom = eleve->PRENOM;
    m.NomMajuscule = eleve->GetNomMajuscule();
    m.Classe = item->text(1);
    m.Sexe = eleve->GetInfo().Sexe;
    m.Type = Type();
    m.Date = Date();
    m.Heures = item->text(4);
    return m;
}

// Brings the six labels back to their state before a run. Clearing empties all of them, so the
// three captions have to be written again after it; the outcome labels stay empty until SetStep
// fills them.
void TWizGsm::HideSteps()
{
    for (QLabel *l : {lblStep1, lblStep2, lblStep3, lblStep1Error, lblStep2Error, lblStep3Error}) {
        l->hide();
        l->clear();
    }
    lblStep1->setText(QStringLiteral(">> Initialisation de la connexion "));
    lblStep2->setText(QStringLiteral(">> Envoi d'un SMS pour"));
    lblStep3->setText(QStringLiteral(">> Cloture de la communication"));
}

// The repaint is immediate because the callers are in the middle of a loop: waiting for the next
// paint event could leave the previous pupil's name on screen during a slow send.
void TWizGsm::SetStep(QLabel *label, const QString &text, const QColor &colour)
{
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    label->setPalette(pal);
    label->setText(text);
    label->show();
    label->repaint();
}

// Adds to the label instead of replacing it, so the pupil at whom the run stopped stays readable.
// Setting m_echec makes CanClose refuse, which leaves the window open on that message.
void TWizGsm::FailStep2()
{
    SetStep(lblStep2Error, lblStep2Error->text() + kWizGsmEchecSms, Qt::red);
    m_echec = true;
}

// Runs one send off the window's thread and returns its result, so the callers' lambdas may
// capture local variables by reference: they are still alive when the send ends.
bool TWizGsm::SendInBackground(const std::function<bool()> &send)
{
    QList<MessageRequest> boxes;
    bool sent = false;
    {
        // The inner block ends the life of the responder before any box is replayed, so that the
        // boxes below reach the user instead of being collected once more.
        TWizGsmDeferredBoxes deferred;
        sent = RunInBackground<bool>(this, send);
        boxes = deferred.Take();
    }
    for (const MessageRequest &box : boxes)
        WizGsmShowBox(box);
    return sent;
}

void TWizGsm::Finish()
{
    if (m_envoye)
        return;
    // Set before any message leaves, because events processed during a run could bring a second
    // click on Terminer. It is not put back after a failure: trying again takes a new wizard.
    m_envoye = true;
    m_echec = false;
    UpdateButtons();
    const TRouteSms route =
        SmsRoute(TFenetreSms::AssistantAbsences, GlobalParams.SMS_SENDER, GlobalParams.NouveauModuleSmsActif);
    if (route == TRouteSms::Messenger)
        SendSmsThroughMessenger();
    else if (route == TRouteSms::Telephone)
        SendSmsThroughPhone();
    else
        SendThroughProviders();
    // A failed run or an unticked box leaves the window open with its step labels.
    if (CanClose())
        accept();
}

// Sends to both numbers of each pupil where the route allows it. Failures fall into two groups: a
// refusal by the form or ExtraPro gateway, or a disabled OVH service, stops the whole run, while a
// wrong number or another OVH or Spryng refusal is added to a list and the next number is tried.
void TWizGsm::SendThroughProviders()
{
    const TRouteSms route =
        SmsRoute(TFenetreSms::AssistantAbsences, GlobalParams.SMS_SENDER, GlobalParams.NouveauModuleSmsActif);
    const TCompteSms compte = CompteSmsEcole();
    HideSteps();
    lblStep1->show();
    // Spryng takes the sub-account and its key (checked by its sender), never
    // the login and password of the older gateways.
    const bool manquant = route == TRouteSms::Spryng
                              ? IsBlank(compte.Compte)
                              : IsBlank(compte.Compte) || IsBlank(compte.Login) || IsBlank(compte.MotDePasse);
    if (manquant) {
        SetStep(lblStep1Error,
                QStringLiteral("Impossible d'envoyer les SMS. Les paramètres de connexion au fournisseur SMS "
                               "sont manquants."),
                Qt::red);
        m_echec = true;
        return;
    }
    SetStep(lblStep1Error, QStringLiteral("Connexion établie"), Qt::darkGreen);
    lblStep2->show();
    SetStep(lblStep2Error, QString(), Qt::black);

    TResultatEnvoiSms resultat;
    resultat.Erreurs = EnteteErreursSms(TFenetreSms::AssistantAbsences);
    const TDateTime aujourdhui = Clock::Today();
    const QString compteOvh =
        QSettings().value(QStringLiteral("Deploiement/CompteSmsOvh")).toString().trimmed();
    // A sender placed in Canaux takes precedence; SendSmsTo is used when there is none.
    const AppelSpryng spryng = Canaux.Spryng ? Canaux.Spryng : AppelSpryng(&SendSmsTo);

    for (QTreeWidgetItem *item : TickedRows()) {
        TEleve *eleve = RowStudent(item);
        SetStep(lblStep2Error, eleve->GetNomPrenom(), Qt::blue);
        const QString message = MessageAbsenceSms(MessageOf(item), true, GlobalParams.SMS_ABS);
        // Two texts per pupil: this one is filed with the pupil's documents, while `texte` is what
        // goes out on the chosen route.
        const QString journal = JournalAbsenceSms(Type(), Date(), item->text(4));
        const QString texte = TexteSms(TFenetreSms::AssistantAbsences, route, message, compte.Acronyme);
        // The pupil's number, then (all roads but 1) the second responsable's.
        QList<TSmsDestinataire> destinataires{{eleve, item->text(1), item->text(2), false, message}};
        if (route != TRouteSms::PasserelleFormulaire && !IsBlank(item->text(3)))
            destinataires.append({eleve, item->text(1), item->text(3), true, message});

        for (const TSmsDestinataire &d : destinataires) {
            // The stored number is put in the form the route expects before it is tested. The
            // error line quotes the stored form, which is the one the user can find again in the
            // pupil's record.
            const QString numero = FormeNumeroSms(route, d.NumeroStocke);
            if (numero.isEmpty() || !IsDigits(numero)) {
                // Nothing was sent: the gateway is not at fault, the run goes on.
                resultat.Erreurs << LigneErreurSms(d, d.NumeroStocke, QStringLiteral("Numéro incorrect"));
                continue;
            }
            QString erreur;
            switch (route) {
            case TRouteSms::PasserelleFormulaire:
            case TRouteSms::ExtraPro: {
                // ExtraPro needs its number before the send, since the same value goes to the
                // gateway and then into the pupil's document. The form gateway has none and gets
                // no document below.
                const int smsId = route == TRouteSms::ExtraPro
                                      ? DataModule1->NextGlobalCounter(QStringLiteral("CPT_SMS"))
                                      : 0;
                const bool envoye = SendInBackground([&] {
                    return route == TRouteSms::ExtraPro
                               ? SendSmsThroughGateway(compte.Compte, compte.Login, compte.MotDePasse,
                                                       compte.Acronyme, numero, texte, smsId, erreur)
                               : SendSmsThroughFormGateway(compte.Compte, compte.Login, compte.MotDePasse,
                                                           compte.Acronyme, numero, texte, erreur);
                });
                // Returning here skips TermineEnvoiSms, so the red label and its tooltip are the
                // only report. Documents filed for earlier pupils remain.
                if (!envoye) {
                    lblStep2Error->setToolTip(erreur);
                    FailStep2();
                    return;
                }
                if (route == TRouteSms::ExtraPro)
                    eleve->AjouteDocument(journal, tcSms, smsId, aujourdhui);
                ++resultat.Envoyes;
                break;
            }
            case TRouteSms::Ovh: {
                int smsId = 0;
                const bool envoye = SendInBackground([&] {
                    return SendSmsThroughLibrary(OptionsOvh(TFenetreSms::AssistantAbsences), compteOvh,
                                                 compte.Login, compte.MotDePasse, compte.Compte, numero,
                                                 texte, smsId, erreur);
                });
                if (envoye) {
                    // Filed only after a successful send, so the pupil's record never shows a
                    // message that was refused.
                    eleve->AjouteSmsOVH(journal, smsId, d.NumeroStocke, aujourdhui);
                    ++resultat.Envoyes;
                } else if (IsSmsServiceDisabled(erreur)) {
                    // The service box has been shown: no more SMS, no list.
                    m_echec = true;
                    return;
                } else {
                    resultat.Erreurs << LigneErreurSms(d, d.NumeroStocke, erreur);
                }
                break;
            }
            case TRouteSms::Spryng: {
                // Has two roles: after a success it is the identifier filed with the message,
                // after a failure it is the error text. When it is empty, "SMS non envoyé" takes
                // its place so that the error line is never blank.
                QString reponse;
                const bool envoye = SendInBackground([&] { return spryng(texte, numero, reponse); });
                if (envoye) {
                    eleve->AjouteSmsUid(journal, reponse, numero, aujourdhui);
                    ++resultat.Envoyes;
                } else {
                    resultat.Erreurs << LigneErreurSms(
                        d, d.NumeroStocke,
                        TranslateSmsError(reponse.isEmpty() ? QStringLiteral("SMS non envoyé") : reponse));
                }
                break;
            }
            // Messenger and phone are sent elsewhere by Finish, so they do not reach this switch.
            default:
                break;
            }
        }
    }
    // Reached only when no failure stopped the run. Refusals gathered in the list do not set
    // m_echec, so the wizard may still close by itself; they are passed on together with
    // MontreErreursSms.
    resultat.DoitDiffuser = true;
    TermineEnvoiSms(resultat, this, MontreErreursSms);
    lblStep3->show();
}

// Sends one message per ticked pupil, to the first number only. Unlike the provider route, the
// first failure ends the run, an empty number included. Every way out after a successful
// connection goes through Deconnecte.
void TWizGsm::SendSmsThroughPhone()
{
    HideSteps();
    lblStep1->show();
    // A modem made by Canaux takes precedence over the serial one; a factory that returns null is
    // treated below as a failed connection.
    std::unique_ptr<IModemGsm> modem =
        Canaux.Modem ? Canaux.Modem() : std::unique_ptr<IModemGsm>(std::make_unique<TModemGsmSerie>());
    QString erreur;
    // The phone stays on the window's thread: a serial port belongs to the
    // thread that opened it.
    if (!modem || !modem->Connecte(WizGsmParamEntier(QStringLiteral("GSM_CONNEX")),
                                   WizGsmParamEntier(QStringLiteral("GSM_PORT")), erreur)) {
        SetStep(lblStep1Error, QStringLiteral("Impossible d'établir la connexion du GSM"), Qt::red);
        lblStep1Error->setToolTip(erreur);
        m_echec = true;
        return;
    }
    SetStep(lblStep1Error, QStringLiteral("Connexion établie"), Qt::darkGreen);
    lblStep2->show();
    lblStep2Error->show();
    const TDateTime aujourdhui = Clock::Today();
    for (QTreeWidgetItem *item : TickedRows()) {
        TEleve *eleve = RowStudent(item);
        SetStep(lblStep2Error, eleve->GetNomPrenom(), Qt::blue);
        const QString message = MessageAbsenceSms(MessageOf(item), false, 0);
        const QString numero = FormeNumeroSms(TRouteSms::Telephone, item->text(2));
        // The empty number is tested first, so the modem is never asked to dial nothing.
        if (numero.isEmpty() || !modem->EnvoieSms(numero, message, erreur)) {
            lblStep2Error->setToolTip(erreur);
            FailStep2();
            modem->Deconnecte();
            return;
        }
        // Filed pupil by pupil, so those already served keep their trace if a later send fails.
        eleve->AjouteDocument(JournalAbsenceSms(Type(), Date(), item->text(4)), tcSms, 0, aujourdhui);
    }
    lblStep3->show();
    modem->Deconnecte();
}

// Follows the same steps as the phone route, first number only and stop at the first failure, but
// without a connection to close. With no factory in Canaux, or one that returns null, the run ends
// at step 1.
void TWizGsm::SendSmsThroughMessenger()
{
    HideSteps();
    lblStep1->show();
    QString erreur = kMessengerAbsent;
    std::unique_ptr<IMessenger> messenger = Canaux.Messenger ? Canaux.Messenger(erreur) : nullptr;
    if (!messenger) {
        SetStep(lblStep1Error, kMessengerAbsent, Qt::red);
        m_echec = true;
        return;
    }
    SetStep(lblStep1Error, QStringLiteral("Connexion établie"), Qt::darkGreen);
    lblStep2->show();
    const TDateTime aujourdhui = Clock::Today();
    for (QTreeWidgetItem *item : TickedRows()) {
        TEleve *eleve = RowStudent(item);
        SetStep(lblStep2Error, eleve->GetNomPrenom(), Qt::blue);
        // SendSMS is called on the window's thread, so pending events are handled here, between
        // two pupils, to keep the window alive.
        QCoreApplication::processEvents();
        const QString message = MessageAbsenceSms(MessageOf(item), false, 0);
        const QString numero = FormeNumeroSms(TRouteSms::Messenger, item->text(2));
        // Drops the text of the connection step, so that the tooltip of a failure shows only what
        // this send reported.
        erreur.clear();
        if (numero.isEmpty() || !messenger->SendSMS(QString(), numero, message, erreur)) {
            lblStep2Error->setToolTip(erreur);
            FailStep2();
            return;
        }
        eleve->AjouteDocument(JournalAbsenceSms(Type(), Date(), item->text(4)), tcSms, 0, aujourdhui);
    }
    lblStep3->show();
}

// Tells whether the wizard may go away by itself: the box is ticked and the run was not cut short.
bool TWizGsm::CanClose() const
{
    return cbCloseWizard->isChecked() && !m_echec;
}

// Always closes, even after a failure. Both values are set so that CanClose agrees, and
// QDialog::reject is called directly to pass over the test in this class's own reject.
void TWizGsm::CancelWizard()
{
    cbCloseWizard->setChecked(true);
    m_echec = false;
    QDialog::reject();
}

// Before any send the window closes freely. After one, a failure or an unticked box holds it.
void TWizGsm::reject()
{
    // Escape and the close box ask as Cancel does, but a run that stopped
    // keeps its labels on screen until Cancel.
    if (CanClose() || !m_envoye)
        QDialog::reject();
}

// Makes the same test as reject, which QDialog::closeEvent calls in turn; the two conditions must
// stay alike. Ignoring the event is what keeps the window open.
void TWizGsm::closeEvent(QCloseEvent *event)
{
    if (CanClose() || !m_envoye)
        QDialog::closeEvent(event);
    else
        event->ignore();
}

// Only describes the command; the action runs at each use, with the main window of that moment.
void RegisterAbsencesSmsCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Absences")));
    command.ObjectName = QStringLiteral("btnAbsencesSms");
    command.Caption = QStringLiteral("Absences SMS");
    command.Action = [](TFrmMain &main) {
        // Both checks come before the wizard is built, so the user learns of missing settings or
        // an unsuitable library before choosing any pupils.
        if (!ReglagesSmsPrets(TFenetreSms::AssistantAbsences))
            return;
        if (!CheckCommLibraryVersion(QStringLiteral("1.6.0.0")))
            return;
        // The wizard lives on the stack for the length of the modal call. Each use therefore
        // starts with fresh flags, hours and ticks, and the objects borrowed from the main window
        // are held no longer than that.
        TWizGsm wizard(&main);
        wizard.Init(main.Ecole(), main.EleveSelectionne(), main.ClasseSelectionnee());
        ShowModal(wizard);
    };
    RegisterModuleCommand(std::move(command));
}
