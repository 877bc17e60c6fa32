/*
 * Runs a page-by-page dialog in which the user picks a report, the people it covers and a period,
 * and sends the result back to the window that asked. The constructor builds five pages in one
 * grid cell; an offer arriving in customEvent goes to Offre, which lists the pages it needs in
 * m_sequence, sets the starting choices and shows the dialog. Next and Back move m_page along that
 * list, and Next on the last page calls Termine, which reads the controls into a
 * TPrintChoiceMessage. The school year m_ecole is only borrowed: SetEcole has to supply it before
 * an offer for names and lists to be filled.
 */
#include "documents/ui/Wiz_Print.h"

#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "core/ui/ListRoutines.h"
#include "model/school/Class_Personnel.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "shell/WindowMessages.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Distance in pixels from one report button to the next. The button itself is 8 less, so the third
// one (i = 2) starts at y = 64 and is 24 high.
constexpr int kWizHauteurRadio = 32;
constexpr int kWizLargeurRadio = 420;

// Indexed by month number minus one, like the captions below: both tables must keep the same
// calendar order.
const char *const kWizNomsMois[12] = {"rbJanvier",   "rbFevrier", "rbMars",     "rbAvril",
                                      "rbMai",       "rbJuin",    "rbJuillet",  "rbAout",
                                      "rbSeptembre", "rbOctobre", "rbNovembre", "rbDecembre"};
const char16_t *const kWizLibellesMois[12] = {u"Janvier",   u"Février", u"Mars",     u"Avril",
                                              u"Mai",       u"Juin",    u"Juillet",  u"Août",
                                              u"Septembre", u"Octobre", u"Novembre", u"Décembre"};

// The page is hidden explicitly so that it stays hidden when its parent is shown; MontrePage
// reveals it when its turn comes.
QFrame *WizPage(QWidget *parent, const char *name)
{
    auto *page = new QFrame(parent);
    page->setObjectName(QLatin1String(name));
    page->hide();
    return page;
}

QRadioButton *WizRadio(QWidget *parent, const char *name, const QString &text)
{
    auto *radio = new QRadioButton(text, parent);
    radio->setObjectName(QLatin1String(name));
    return radio;
}

QLabel *WizLabel(QWidget *parent, const char *name, const QString &text = QString())
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    return label;
}

QPushButton *WizButton(QWidget *parent, const char *name, const QString &text)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// A ticked list view: a check box in column 0, sorted by the window itself.
QTreeWidget *WizList(QWidget *parent, const char *name, const QStringList &columns)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QLatin1String(name));
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setSortingEnabled(false);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Must come after setSortingEnabled(false), which also makes the header unclickable; without
    // it sectionClicked would not be emitted and the sort handlers would never run.
    list->header()->setSectionsClickable(true);
    return list;
}

// Appends a row, owned by the list, with an unticked box. The key sits under UserRole in column 0,
// where Termine reads it back to find the class, teacher or staff member again. Setting the check
// state emits itemChanged, so a list that listens to it must be blocked while it is filled.
QTreeWidgetItem *WizItem(QTreeWidget *list, const QStringList &texts, const QVariant &key)
{
    auto *item = new QTreeWidgetItem(list, texts);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Unchecked);
    item->setData(0, Qt::UserRole, key);
    return item;
}

// An exclusive radio button cannot be unchecked as such.
void WizUncheck(QRadioButton *radio)
{
    const bool exclusive = radio->autoExclusive();
    radio->setAutoExclusive(false);
    radio->setChecked(false);
    // With exclusivity back, the button again unchecks its siblings when it is chosen.
    radio->setAutoExclusive(exclusive);
}

// Tests the control's own hidden flag, not isVisible(), which is false as long as a parent is
// hidden. Offre asks this before the dialog is on screen.
bool WizShown(const QWidget *control)
{
    return !control->isHidden();
}

// Rows come back in the order now displayed, so a sort by the user also decides the order of the
// choice that is sent.
QList<QTreeWidgetItem *> WizTicked(const QTreeWidget *list)
{
    QList<QTreeWidgetItem *> ticked;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(0) == Qt::Checked)
            ticked << list->topLevelItem(i);
    return ticked;
}

TDateTime WizDate(const QDateEdit *picker)
{
    return TDateTime::FromDate(picker->date());
}

} // namespace

TWizPrint::TWizPrint(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("WizPrint"));
    setWindowTitle(QStringLiteral("Assistant d'impression"));
    resize(600, 470);

    lblTitre = WizLabel(this, "lblTitre", QStringLiteral("Impressions des rapports"));
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSizeF(titre.pointSizeF() * 1.3);
    lblTitre->setFont(titre);
    lblTitre->setContentsMargins(12, 10, 12, 10);
    // The white palette colour set below is painted only because the label fills its own
    // background.
    lblTitre->setAutoFillBackground(true);
    QPalette blanc = lblTitre->palette();
    blanc.setColor(QPalette::Window, Qt::white);
    lblTitre->setPalette(blanc);

    auto *pages = new QWidget(this);
    pages->setObjectName(QStringLiteral("panPages"));
    auto *pile = new QGridLayout(pages);
    pile->setContentsMargins(12, 8, 12, 8);

    // Reports.
    PanChoixRapport = WizPage(pages, "PanChoixRapport");
    {
        auto *texte = WizLabel(PanChoixRapport, "lblChoixRapport",
                               QStringLiteral("Veuillez choisir le rapport que vous souhaitez imprimer."));
        ScrollBox1 = new QScrollArea(PanChoixRapport);
        ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
        // Offre places the report buttons by hand, without a layout, so the content must keep the
        // size given there; the area scrolls when it is taller than the view.
        ScrollBox1->setWidgetResizable(false);
        ScrollBox1->setFrameShape(QFrame::NoFrame);
        auto *rapports = new QWidget;
        rapports->setObjectName(QStringLiteral("ScrollBox1Contenu"));
        ScrollBox1->setWidget(rapports);
        auto *layout = new QVBoxLayout(PanChoixRapport);
        layout->addWidget(texte);
        layout->addWidget(ScrollBox1, 1);
    }

    // Classes and pupils.
    PanChoixClasse = WizPage(pages, "PanChoixClasse");
    {
        // The three radios of this page share one parent, which is what makes Qt treat them as a
        // single exclusive choice. They must stay direct children of the page.
        rbEleve = WizRadio(PanChoixClasse, "rbEleve", QStringLiteral("L'élève actuellement sélectionné:"));
        lblNomEleve = WizLabel(PanChoixClasse, "lblNomEleve");
        rbListeEleve = WizRadio(PanChoixClasse, "rbListeEleve", QStringLiteral("les élèves suivants:"));
        rbListeClasse = WizRadio(PanChoixClasse, "rbListeClasse", QStringLiteral("les classes suivantes:"));
        rbListeClasse->setChecked(true);
        lstClasse =
            WizList(PanChoixClasse, "lstClasse", {QStringLiteral("Classe"), QStringLiteral("Implantation")});
        lstClasse->setColumnWidth(0, 220);
        LstEleve =
            WizList(PanChoixClasse, "LstEleve",
                    {QStringLiteral("Nom de l'élève"), QStringLiteral("Classe"), QStringLiteral("eleveid")});
        LstEleve->setColumnWidth(0, 260);
        // The hidden third column holds the pupil's identifier as text; Termine reads it from
        // there, so the column order matters.
        LstEleve->setColumnHidden(2, true);
        btnSelectAll = WizButton(PanChoixClasse, "btnSelectAll", QStringLiteral("Tous sélectionner"));
        btnSelectNone = WizButton(PanChoixClasse, "btnSelectNone", QStringLiteral("Ne rien sélectionner"));

        auto *eleve = new QHBoxLayout;
        eleve->addWidget(rbEleve);
        eleve->addWidget(lblNomEleve, 1);
        auto *choix = new QHBoxLayout;
        choix->addWidget(rbListeEleve);
        choix->addWidget(rbListeClasse);
        choix->addStretch(1);
        auto *boutons = new QHBoxLayout;
        boutons->addStretch(1);
        boutons->addWidget(btnSelectAll);
        boutons->addWidget(btnSelectNone);
        auto *layout = new QVBoxLayout(PanChoixClasse);
        layout->addLayout(eleve);
        layout->addLayout(choix);
        layout->addWidget(lstClasse, 1);
        layout->addWidget(LstEleve, 1);
        layout->addLayout(boutons);
        // A change of choice emits toggled from both the button left and the button taken.
        // AfficheListesClasse only derives visibility from the current state, so running it twice
        // is harmless.
        for (QRadioButton *r : {rbEleve, rbListeEleve, rbListeClasse})
            connect(r, &QRadioButton::toggled, this, &TWizPrint::AfficheListesClasse);
        connect(btnSelectAll, &QPushButton::clicked, this, [this] { CocheListe(true); });
        connect(btnSelectNone, &QPushButton::clicked, this, [this] { CocheListe(false); });
        connect(lstClasse->header(), &QHeaderView::sectionClicked, this, [this](int colonne) {
            static const ListCompare tris[] = {&CompareCaption, &CompareSubItem1, &CompareSubItem2};
            if (colonne >= 0 && colonne < 3)
                CustomSortItems(lstClasse, tris[colonne], 0);
        });
        connect(LstEleve->header(), &QHeaderView::sectionClicked, this, [this](int colonne) {
            if (colonne == 0 || colonne == 1)
                CustomSortItems(LstEleve, colonne == 0 ? &CompareCaption : &CompareSubItem1, 0);
        });
        // rbListeClasse was checked before the signals were connected, so the first layout of the
        // lists has to be asked for here.
        AfficheListesClasse();
    }

    // Period.
    PanChoixPeriode = WizPage(pages, "PanChoixPeriode");
    {
        rbPeriode = WizRadio(PanChoixPeriode, "rbPeriode", QStringLiteral("&la période du:"));
        auto datePicker = [this](const char *name) {
            auto *picker = new QDateEdit(PanChoixPeriode);
            picker->setObjectName(QLatin1String(name));
            picker->setCalendarPopup(true);
            picker->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
            picker->setDate(Clock::Today().ToDate());
            // Touching either date selects the free period. The connection comes after the first
            // setDate, so building the page does not check the radio.
            connect(picker, &QDateEdit::dateChanged, this, [this] { rbPeriode->setChecked(true); });
            return picker;
        };
        dtPeriode1 = datePicker("dtPeriode1");
        dtPeriode2 = datePicker("dtPeriode2");
        rbAnneeScolaire =
            WizRadio(PanChoixPeriode, "rbAnneeScolaire", QStringLiteral("l'&année scolaire complète"));
        // The months have the same parent as rbPeriode and rbAnneeScolaire, so the fourteen radios
        // form one exclusive choice.
        for (int m = 1; m <= 12; ++m) {
            QRadioButton *mois =
                WizRadio(PanChoixPeriode, kWizNomsMois[m - 1], QString::fromUtf16(kWizLibellesMois[m - 1]));
            // The calendar number, 1 to 12, which Termine turns back into a first and a last day.
            mois->setProperty("tag", m);
            rbMois[size_t(m - 1)] = mois;
        }
        auto *periode = new QHBoxLayout;
        periode->addWidget(rbPeriode);
        periode->addWidget(dtPeriode1);
        periode->addWidget(WizLabel(PanChoixPeriode, "lblAu", QStringLiteral("au")));
        periode->addWidget(dtPeriode2);
        periode->addStretch(1);
        // The months in the order of the school year, September first.
        auto *mois = new QGridLayout;
        for (int i = 0; i < 12; ++i) {
            // i = 0 gives 8 % 12 + 1 = 9, September, at the top left; i = 4 gives 1, January, at
            // the start of the second row; i = 11 gives 8, August, in the last cell.
            const int m = (i + 8) % 12 + 1;
            mois->addWidget(rbMois[size_t(m - 1)], i / 4, i % 4);
        }
        auto *layout = new QVBoxLayout(PanChoixPeriode);
        layout->addLayout(periode);
        layout->addWidget(rbAnneeScolaire);
        layout->addWidget(WizLabel(PanChoixPeriode, "lblMois", QStringLiteral("ou le mois de :")));
        layout->addLayout(mois);
        layout->addStretch(1);
    }

    // Teachers and staff: the same page twice.
    auto pagePersonnes = [this](QFrame *page, QRadioButton *actuel, QLabel *nom, QRadioButton *liste,
                                QTreeWidget *lst, QPushButton *tous, QPushButton *aucun) {
        auto *haut = new QHBoxLayout;
        haut->addWidget(actuel);
        haut->addWidget(nom, 1);
        auto *boutons = new QHBoxLayout;
        boutons->addStretch(1);
        boutons->addWidget(tous);
        boutons->addWidget(aucun);
        auto *layout = new QVBoxLayout(page);
        layout->addLayout(haut);
        layout->addWidget(liste);
        layout->addWidget(lst, 1);
        layout->addLayout(boutons);
        // Ticking someone means the list.
        connect(lst, &QTreeWidget::itemChanged, this, [liste](QTreeWidgetItem *, int colonne) {
            if (colonne == 0)
                liste->setChecked(true);
        });
        connect(lst->header(), &QHeaderView::sectionClicked, this,
                [lst] { CustomSortItems(lst, &CompareCaption, 0); });
    };
    PanChoixProfesseur = WizPage(pages, "PanChoixProfesseur");
    rbProfesseur = WizRadio(PanChoixProfesseur, "rbProfesseur",
                            QStringLiteral("Le professeur actuellement sélectionné:"));
    lblNomProf = WizLabel(PanChoixProfesseur, "lblNomProf");
    rbListeProf = WizRadio(PanChoixProfesseur, "rbListeProf", QStringLiteral("les professeurs suivants:"));
    lstProf = WizList(PanChoixProfesseur, "lstProf", {QStringLiteral("Liste des professeurs")});
    btnSelectAllProf = WizButton(PanChoixProfesseur, "btnSelectAllProf", QStringLiteral("Tous sélectionner"));
    btnSelectNoneProf =
        WizButton(PanChoixProfesseur, "btnSelectNoneProf", QStringLiteral("Ne rien sélectionner"));
    pagePersonnes(PanChoixProfesseur, rbProfesseur, lblNomProf, rbListeProf, lstProf, btnSelectAllProf,
                  btnSelectNoneProf);
    connect(btnSelectAllProf, &QPushButton::clicked, this, [this] { SetListViewChecked(lstProf, true); });
    connect(btnSelectNoneProf, &QPushButton::clicked, this, [this] { SetListViewChecked(lstProf, false); });

    PanChoixPersonnel = WizPage(pages, "PanChoixPersonnel");
    rbPersonnel = WizRadio(PanChoixPersonnel, "rbPersonnel",
                           QStringLiteral("Le membre du personnel actuellement sélectionné:"));
    lblNomPersonnel = WizLabel(PanChoixPersonnel, "lblNomPersonnel");
    rbListePersonnel =
        WizRadio(PanChoixPersonnel, "rbListePersonnel", QStringLiteral("Les membres du personnel suivants:"));
    lstPersonnel =
        WizList(PanChoixPersonnel, "lstPersonnel", {QStringLiteral("Liste des membres du personnel")});
    btnSelectAllPersonnel =
        WizButton(PanChoixPersonnel, "btnSelectAllPersonnel", QStringLiteral("Tous sélectionner"));
    btnSelectNonePersonnel =
        WizButton(PanChoixPersonnel, "btnSelectNonePersonnel", QStringLiteral("Ne rien sélectionner"));
    pagePersonnes(PanChoixPersonnel, rbPersonnel, lblNomPersonnel, rbListePersonnel, lstPersonnel,
                  btnSelectAllPersonnel, btnSelectNonePersonnel);
    for (QPushButton *b : {btnSelectAllPersonnel, btnSelectNonePersonnel}) {
        const bool coche = b == btnSelectAllPersonnel;
        connect(b, &QPushButton::clicked, this, [this, coche] {
            SetListViewChecked(lstPersonnel, coche);
            // Rows already in the wanted state emit no itemChanged, so the list is selected here
            // even when the button changes no tick.
            rbListePersonnel->setChecked(true);
        });
    }

    // The pages overlap in a single cell, so the order of navigation comes from m_sequence and not
    // from the layout.
    for (QFrame *page :
         {PanChoixRapport, PanChoixClasse, PanChoixPeriode, PanChoixProfesseur, PanChoixPersonnel})
        pile->addWidget(page, 0, 0);

    btnBack = WizButton(this, "btnBack", QStringLiteral("< &Précédent"));
    btnNext = WizButton(this, "btnNext", QStringLiteral("&Suivant >"));
    btnCancel = WizButton(this, "btnCancel", QStringLiteral("Annuler"));
    btnNext->setDefault(true);
    connect(btnBack, &QPushButton::clicked, this, &TWizPrint::btnBackClick);
    connect(btnNext, &QPushButton::clicked, this, &TWizPrint::btnNextClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *ligne = new QFrame(this);
    ligne->setFrameShape(QFrame::HLine);
    ligne->setFrameShadow(QFrame::Sunken);
    auto *boutons = new QHBoxLayout;
    boutons->setContentsMargins(12, 4, 12, 10);
    boutons->addStretch(1);
    boutons->addWidget(btnBack);
    boutons->addWidget(btnNext);
    boutons->addSpacing(12);
    boutons->addWidget(btnCancel);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(lblTitre);
    layout->addWidget(pages, 1);
    layout->addWidget(ligne);
    layout->addLayout(boutons);
}

// Years are compared by address. Emptying the lists is also what gets them filled again, since
// showEvent looks for an empty class list and Offre for an empty teacher list.
void TWizPrint::SetEcole(TEcole *ecole)
{
    // The lists hold only keys and identifiers, but those of another year
    // (or of the same year loaded again) are not this one's.
    if (ecole != m_ecole)
        VideListes();
    m_ecole = ecole;
}

// Null when m_page is outside the sequence, as with the -1 that stands for no page; callers have
// to test for it.
QFrame *TWizPrint::PageCourante() const
{
    return m_page >= 0 && m_page < m_sequence.size() ? m_sequence.at(m_page) : nullptr;
}

// Prepares the dialog for one offer. The dialog is reused, so whatever an earlier offer left
// behind (buttons, pages, radios, names) is reset here before it is shown.
void TWizPrint::Offre(const TPrintOfferMessage &offre)
{
    // The report buttons, one under the other.
    FreeScrollBoxControls(ScrollBox1);
    QWidget *rapports = ScrollBox1->widget();
    for (int i = 0; i < offre.Reports.size(); ++i) {
        auto *radio = new QRadioButton(offre.Reports.at(i), rapports);
        radio->setGeometry(0, i * kWizHauteurRadio, kWizLargeurRadio, kWizHauteurRadio - 8);
        // The first report starts checked, so an offer with reports has a choice even if the user
        // goes straight on.
        radio->setChecked(i == 0);
        // A child added to a parent that is already shown stays hidden until it is shown itself.
        radio->show();
    }
    // No layout computes this size: five reports give a content 5 * 32 = 160 pixels high.
    rapports->resize(kWizLargeurRadio, static_cast<int>(offre.Reports.size()) * kWizHauteurRadio);

    for (QFrame *page :
         {PanChoixRapport, PanChoixClasse, PanChoixPeriode, PanChoixProfesseur, PanChoixPersonnel})
        page->hide();
    m_sequence.clear();
    // No page is current while the sequence is being rebuilt; MontrePage(0) sets the first one at
    // the end.
    m_page = -1;
    if (!offre.Reports.isEmpty())
        m_sequence << PanChoixRapport;

    // One kind of selection: the first of classes or pupils, teachers, staff.
    bool classes = offre.ChooseClasses;
    bool eleves = offre.ChooseStudents;
    bool professeurs = offre.ChooseTeachers;
    bool personnel = offre.ChooseStaff;
    // Classes and pupils may stand together because they share a page. An offer with both
    // ChooseStudents and ChooseStaff set therefore loses its staff page.
    if (classes || eleves)
        professeurs = personnel = false;
    if (professeurs)
        classes = personnel = false;
    if (personnel)
        classes = professeurs = false;

    // Every offer says how far its whole year goes, whatever its pages.
    m_anneeComplete = offre.WholeYearToEnd;
    if (classes || eleves) {
        m_sequence << PanChoixClasse;
        // Exclusivity works only among buttons of one parent, so a radio checked on the teacher or
        // staff page by an earlier offer would not clear itself.
        WizUncheck(rbProfesseur);
        WizUncheck(rbPersonnel);
    }
    // The order of these blocks is the order of the pages: the period follows classes and pupils
    // but precedes teachers or staff.
    if (offre.ChoosePeriod)
        m_sequence << PanChoixPeriode;
    if (professeurs) {
        m_sequence << PanChoixProfesseur;
        rbProfesseur->setChecked(true);
        for (QRadioButton *r : {rbEleve, rbListeEleve, rbListeClasse, rbPersonnel})
            WizUncheck(r);
    }
    if (personnel) {
        m_sequence << PanChoixPersonnel;
        rbPersonnel->setChecked(true);
        for (QRadioButton *r : {rbEleve, rbListeEleve, rbListeClasse, rbProfesseur})
            WizUncheck(r);
    }

    // One identifier serves for a pupil, a teacher or a staff member, depending on the kind of
    // offer; zero or less means nobody is selected.
    const int id = offre.SelectedId;
    rbEleve->setVisible(id > 0);
    lblNomEleve->setVisible(id > 0);
    rbProfesseur->setVisible(professeurs && id > 0);
    rbPersonnel->setVisible(personnel && id > 0);
    rbListeEleve->setVisible(classes);

    m_emetteur = offre.Sender;
    m_eleveId = id;
    // Zero unless the offer is of that kind, so a pupil's identifier is not kept as a teacher's or
    // a staff member's.
    m_professeurId = professeurs ? id : 0;
    m_personnelId = personnel ? id : 0;
    // The labels must be emptied before the lookup: an empty one tells the code below that the
    // selected person was not found.
    lblNomEleve->clear();
    lblNomProf->clear();
    lblNomPersonnel->clear();
    if (id > 0 && m_ecole) {
        if (const TEleve *eleve = m_ecole->GetEleveById(id))
            lblNomEleve->setText(eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM);
        if (professeurs)
            if (const TProfesseur *p = m_ecole->GetProfesseurs()->FindById(id))
                lblNomProf->setText(p->GetFullName());
        if (personnel)
            if (const TPersonnel *p = m_ecole->GetPersonnels()->GetById(id))
                lblNomPersonnel->setText(p->Nom + QLatin1Char(' ') + p->Prenom);
    }

    // The person now selected is the starting choice only when the radio is shown and a name was
    // found. With an identifier that matches no teacher of this year, the label is empty and
    // rbListeProf is checked instead.
    if (professeurs)
        (WizShown(rbProfesseur) && !lblNomProf->text().isEmpty() ? rbProfesseur : rbListeProf)
            ->setChecked(true);
    else if (personnel)
        (WizShown(rbPersonnel) && !lblNomPersonnel->text().isEmpty() ? rbPersonnel : rbListePersonnel)
            ->setChecked(true);
    else if (WizShown(rbEleve) && !lblNomEleve->text().isEmpty())
        rbEleve->setChecked(true);
    else if (WizShown(rbListeClasse))
        rbListeClasse->setChecked(true);
    else
        rbListeEleve->setChecked(true);
    // Needed even after the setChecked calls, because a radio that was already checked emits no
    // toggled.
    AfficheListesClasse();

    {
        // Filling is not the user's ticking: the radios stay as chosen.
        const QSignalBlocker bloqueProf(lstProf);
        const QSignalBlocker bloquePersonnel(lstPersonnel);
        // Filled only when empty, so the ticks last from one teacher offer to the next until the
        // year changes.
        if (professeurs && lstProf->topLevelItemCount() == 0 && m_ecole) {
            TProfesseurs *liste = m_ecole->GetProfesseurs();
            for (int i = 0; i < liste->Count(); ++i)
                if (const TProfesseur *p = liste->GetItem(i); !p->OBSOLETE)
                    WizItem(lstProf, {p->GetFullName()}, p->Id);
        }
        // Unlike the teachers, this list is rebuilt at each offer: earlier ticks go, and the
        // current value of m_afficherPersonnelArchive decides who appears.
        lstPersonnel->clear();
        if (personnel && m_ecole) {
            TPersonnels *liste = m_ecole->GetPersonnels();
            for (int i = 0; i < liste->Count(); ++i)
                if (const TPersonnel *p = liste->GetItem(i); m_afficherPersonnelArchive || !p->Archiver)
                    WizItem(lstPersonnel, {p->Nom + QLatin1Char(' ') + p->Prenom}, p->Id);
            CustomSortItems(lstPersonnel, &CompareCaption, 0);
        }
    }

    MontrePage(0);
    // The page is already in place; the class and pupil lists are checked, and filled if need be,
    // by showEvent as the dialog appears.
    ShowModal(*this);
}

void TWizPrint::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The lists are kept, ticks included, while they hold classes and were built with the same
    // m_afficherSortis. A changed setting or an empty class list leads to a refill.
    if (lstClasse->topLevelItemCount() > 0 && m_sortisListes == m_afficherSortis)
        return;
    RemplitListes();
}

void TWizPrint::RemplitListes()
{
    lstClasse->clear();
    LstEleve->clear();
    if (!m_ecole)
        return;
    // Records the setting these rows were built with, for the comparison in showEvent.
    m_sortisListes = m_afficherSortis;
    for (int c = 0; c < m_ecole->NbClasses(); ++c) {
        const TClasse *classe = m_ecole->GetClasse(c);
        if (!classe)
            continue;
        if (m_afficherSortis || !classe->TousSortis())
            WizItem(lstClasse, {classe->GetLibelle(), classe->GetLibelleImplantation()}, classe->CleClasse);
        // Pupils are filtered one by one by their own flag, whether or not their class got a row
        // above.
        for (int e = 0; e < classe->NbEleves(); ++e) {
            const TEleve *eleve = classe->GetEleve(e);
            if (eleve && (m_afficherSortis || !eleve->FlgSortie))
                WizItem(LstEleve,
                        {eleve->GetNomMajuscule() + QLatin1Char(' ') + eleve->PRENOM, classe->GetLibelle(),
                         QString::number(eleve->ELEVE_ID)},
                        eleve->ELEVE_ID);
        }
    }
    CustomSortItems(lstClasse, &CompareCaption, 0);
    // A refill also takes the period back to today. The date handler would check this radio only
    // if a date really changed, so it is checked explicitly.
    rbPeriode->setChecked(true);
    const QDate aujourdhui = Clock::Today().ToDate();
    dtPeriode1->setDate(aujourdhui);
    dtPeriode2->setDate(aujourdhui);
    CustomSortItems(LstEleve, &CompareCaption, 0);
}

void TWizPrint::VideListes()
{
    lstClasse->clear();
    LstEleve->clear();
    lstProf->clear();
    lstPersonnel->clear();
}

// With rbEleve checked, or with no radio of the page checked, both lists and their two buttons are
// hidden, as there is nothing to tick.
void TWizPrint::AfficheListesClasse()
{
    lstClasse->setVisible(rbListeClasse->isChecked());
    LstEleve->setVisible(rbListeEleve->isChecked());
    const bool liste = rbListeClasse->isChecked() || rbListeEleve->isChecked();
    btnSelectAll->setVisible(liste);
    btnSelectNone->setVisible(liste);
}

// Acts on the list AfficheListesClasse left shown; the hidden one keeps its ticks, which Termine
// ignores because it follows the radio.
void TWizPrint::CocheListe(bool coche)
{
    if (WizShown(lstClasse))
        SetListViewChecked(lstClasse, coche);
    else if (WizShown(LstEleve))
        SetListViewChecked(LstEleve, coche);
}

void TWizPrint::MontrePage(int index)
{
    // The old page must be hidden before m_page changes, since PageCourante finds it through
    // m_page.
    if (QFrame *ancienne = PageCourante())
        ancienne->hide();
    // Out-of-range indexes are brought back: with three pages, 5 becomes 2. The empty case is
    // split off because std::clamp needs a lower bound no greater than the upper one, and here
    // they would be 0 and -1.
    m_page = m_sequence.isEmpty() ? -1 : std::clamp(index, 0, static_cast<int>(m_sequence.size()) - 1);
    if (QFrame *page = PageCourante()) {
        page->show();
        page->raise();
    }
    MetAJourBoutons();
}

void TWizPrint::MetAJourBoutons()
{
    // With three pages, index 2 is the last. An empty sequence compares -1 with -1 and also counts
    // as last, so the button then reads "Imprimer". btnNextClick uses the same test, and the two
    // must agree for the caption to match the action.
    const bool derniere = m_page >= static_cast<int>(m_sequence.size()) - 1;
    btnNext->setText(derniere ? QStringLiteral("&Imprimer") : QStringLiteral("&Suivant >"));
    btnCancel->setText(derniere ? QStringLiteral("Fermer") : QStringLiteral("Annuler"));
    btnBack->setEnabled(m_page > 0);
}

void TWizPrint::btnNextClick()
{
    if (m_page >= static_cast<int>(m_sequence.size()) - 1) {
        // Termine does not close the dialog, so the user can change the choice and print again
        // from the same page.
        Termine();
        return;
    }
    MontrePage(m_page + 1);
}

void TWizPrint::btnBackClick()
{
    if (m_page > 0)
        MontrePage(m_page - 1);
}

void TWizPrint::Termine()
{
    TPrintChoiceMessage choix;
    const QList<QWidget *> rapports = DirectChildControls(ScrollBox1);
    // The report index is the button's position among the controls of the scroll box. It matches
    // the offer only while the box holds nothing but the report buttons, in the order of
    // offre.Reports.
    for (int i = 0; i < rapports.size(); ++i)
        if (const auto *radio = qobject_cast<QRadioButton *>(rapports.at(i)); radio && radio->isChecked())
            choix.ReportIndex = i;

    // Only the pages of this offer: a radio left checked on a page the user
    // never saw chooses nothing.
    const bool pageClasse = m_sequence.contains(PanChoixClasse);
    if (pageClasse) {
        if (rbListeEleve->isChecked()) {
            for (const QTreeWidgetItem *item : WizTicked(LstEleve))
                choix.Students << item->text(2);
        } else if (rbListeClasse->isChecked()) {
            for (const QTreeWidgetItem *item : WizTicked(lstClasse)) {
                const QString cle = item->data(0, Qt::UserRole).toString();
                // The class is looked up again by its key. When it is not found the entry is still
                // added with a null pointer, and the loop below is skipped by its classe test.
                TClasse *classe = m_ecole ? m_ecole->GetClasseByKey(cle) : nullptr;
                choix.Selection.append({cle, classe});
                // Applies the same rule as the pupil list: with m_afficherSortis off, a class of
                // 20 with 2 pupils flagged FlgSortie adds 18 identifiers.
                for (int e = 0; classe && e < classe->NbEleves(); ++e)
                    if (const TEleve *eleve = classe->GetEleve(e);
                        eleve && (m_afficherSortis || !eleve->FlgSortie))
                        choix.ClassStudents << QString::number(eleve->ELEVE_ID);
            }
        } else if (rbEleve->isChecked()) {
            choix.Students << QString::number(m_eleveId);
        }
    }

    // The period is read from the radios as they stand, even when the offer had no period page.
    if (rbPeriode->isChecked()) {
        choix.From = WizDate(dtPeriode1);
        choix.To = WizDate(dtPeriode2);
    } else if (rbAnneeScolaire->isChecked()) {
        if (m_ecole) {
            choix.From = m_ecole->GetDateDebutAnnee();
            // The condition groups as (past year or m_anneeComplete): either one runs the period
            // to the end of the year, otherwise it stops today.
            choix.To = m_ecole->AnneePassee || m_anneeComplete ? m_ecole->GetDateFinAnnee() : Clock::Today();
        }
    } else if (m_ecole) {
        for (const QRadioButton *radio : rbMois)
            if (radio->isChecked()) {
                const int mois = radio->property("tag").toInt();
                // August to December belong to the year's first calendar year and January to July
                // to the next. With AnneeScolaire = 2023, September falls in 2023 and February in
                // 2024.
                const int annee = mois >= 8 ? m_ecole->AnneeScolaire : m_ecole->AnneeScolaire + 1;
                const QDate premier(annee, mois, 1);
                choix.From = TDateTime::FromDate(premier);
                // The last day is the first plus the month's length less one: 1 February 2024 plus
                // 28 days gives the 29th.
                choix.To = TDateTime::FromDate(premier.addDays(premier.daysInMonth() - 1));
            }
    }

    if (m_sequence.contains(PanChoixProfesseur)) {
        TProfesseurs *liste = m_ecole ? m_ecole->GetProfesseurs() : nullptr;
        // The current teacher is labelled by the identifier as text, the ticked ones by the name
        // shown. The pointer beside the label is null when there is no year or no match, so the
        // receiver must test it.
        if (rbProfesseur->isChecked())
            choix.Selection.append(
                {QString::number(m_professeurId), liste ? liste->FindById(m_professeurId) : nullptr});
        else if (rbListeProf->isChecked())
            for (const QTreeWidgetItem *item : WizTicked(lstProf))
                choix.Selection.append(
                    {item->text(0), liste ? liste->FindById(item->data(0, Qt::UserRole).toInt()) : nullptr});
    }
    if (m_sequence.contains(PanChoixPersonnel)) {
        TPersonnels *liste = m_ecole ? m_ecole->GetPersonnels() : nullptr;
        // Same form as for the teachers: identifier or displayed name first, then a pointer that
        // may be null.
        if (rbPersonnel->isChecked())
            choix.Selection.append(
                {QString::number(m_personnelId), liste ? liste->GetById(m_personnelId) : nullptr});
        else if (rbListePersonnel->isChecked())
            for (const QTreeWidgetItem *item : WizTicked(lstPersonnel))
                choix.Selection.append(
                    {item->text(0), liste ? liste->GetById(item->data(0, Qt::UserRole).toInt()) : nullptr});
    }

    // Only an offer with the class page insists on a selection; a teacher or staff choice with
    // nothing ticked is sent with an empty Selection. A ticked class counts even if it adds no
    // pupil.
    if (pageClasse && choix.Selection.isEmpty() && choix.Students.isEmpty()) {
        ShowInfo(QStringLiteral("Aucun élève n'a été sélectionné !"));
        return;
    }
    // The window prints before this returns; the wizard stays open.
    if (m_emetteur)
        QCoreApplication::sendEvent(m_emetteur, &choix);
}

void TWizPrint::customEvent(QEvent *event)
{
    // FromEvent tells offers from other events by returning null, so the year message and the base
    // class get their turn below.
    if (const TPrintOfferMessage *offre = TPrintOfferMessage::FromEvent(event)) {
        Offre(*offre);
        return;
    }
    if (event->type() == static_cast<QEvent::Type>(MSG_ANNEE_CHANGEE)) {
        // The main window freed the year it had handed over before saying so:
        // the next print request brings the new one.
        VideListes();
        // Without a year Offre makes no lookups, so names stay blank and the lists empty until
        // SetEcole is called again.
        m_ecole = nullptr;
        return;
    }
    QDialog::customEvent(event);
}
