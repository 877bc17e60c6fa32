/*
 * Shows and edits one pupil's school follow-up. The first tab merges the follow-up entries of
 * m_suivis with the pupil's document log into m_historique; the other tabs edit a single
 * learning-profile record, written back as soon as a field changes. Init must come before the
 * first show, which posts a message to itself; Setup and LoadProfil run when it arrives. Later
 * messages change the pupil or the year. While LoadProfil fills the fields, m_chargement keeps
 * their signals from reaching the database through SaveProfil, and m_restreint blocks saving
 * altogether.
 */
#include "discipline/ui/Frm_SuiviScolaire.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/DateRoutines.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "core/ui/InputControls.h"
#include "core/ui/LargeurColonne.h"
#include "discipline/Class_InfosApprentissage.h"
#include "discipline/ui/Frm_AjoutSuivi.h"
#include "discipline/ui/Frm_AjoutTrouble.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/ui/QUIOCLASSE_Arbres.h"
#include "model/student/Class_DocumentsEleve.h"
#include "model/student/Class_Eleve.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Item data role holding a row's index in m_historique. The index is valid for the list that
// FillTree last drew, so users of it check it against the list's size.
constexpr int kRoleHistorique = Qt::UserRole + 20;

// Draws a white caption on a rounded coloured badge. The 32 by 20 size is the icon size set on the
// buttons and the tree. The fill comes first because a new QPixmap has undefined contents.
QIcon SuiviIcone(const QColor &fond, const QString &texte)
{
    QPixmap p(32, 20);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(fond);
    painter.setPen(fond.darker(140));
    painter.drawRoundedRect(QRectF(1, 1, 30, 18), 4, 4);
    painter.setPen(Qt::white);
    QFont f = painter.font();
    f.setPixelSize(10);
    f.setBold(true);
    painter.setFont(f);
    painter.drawText(QRect(0, 0, 32, 20), Qt::AlignCenter, texte);
    return QIcon(p);
}

// Indexes 0 to 14: letters, e-mails, note, appointments, meeting, PMS,
// telephone, then the SMS states delivered, waiting and failed.
QList<QIcon> SuiviIcones()
{
    const QColor bleu(40, 90, 170), vert(30, 140, 70), orange(220, 130, 20), rouge(200, 40, 40),
        gris(110, 110, 110), violet(120, 60, 150);
    // The positions are used as numbers elsewhere: CreeHistorique passes 9, 10, 5, 0, 4, 8 and 2
    // for its buttons, and FillTree indexes the list with the results of IconeSuivi and
    // IconeDocument. Inserting or moving an icon would shift them all.
    return {SuiviIcone(bleu, QStringLiteral("C→")),
            SuiviIcone(bleu.lighter(130), QStringLiteral("C←")),
            SuiviIcone(violet, QStringLiteral("@→")),
            SuiviIcone(violet.lighter(130), QStringLiteral("@←")),
            SuiviIcone(gris, QStringLiteral("N")),
            SuiviIcone(vert, QStringLiteral("RV")),
            SuiviIcone(rouge, QStringLiteral("RV✗")),
            SuiviIcone(vert.lighter(130), QStringLiteral("RV?")),
            SuiviIcone(orange, QStringLiteral("R")),
            SuiviIcone(QColor(0, 120, 130), QStringLiteral("PMS")),
            SuiviIcone(bleu.darker(120), QStringLiteral("T→")),
            SuiviIcone(bleu.lighter(150), QStringLiteral("T←")),
            SuiviIcone(vert, QStringLiteral("SMS")),
            SuiviIcone(orange, QStringLiteral("SMS")),
            SuiviIcone(rouge, QStringLiteral("SMS"))};
}

// Draws the fold mark, a plus or a minus in a box. A one-pixel pen makes drawRect cover one pixel
// more than its size, so 11 fills the 12-pixel image.
QPixmap SuiviPlusMoins(bool plus)
{
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(QColor(80, 80, 80));
    painter.drawRect(0, 0, 11, 11);
    painter.drawLine(3, 6, 8, 6);
    if (plus)
        painter.drawLine(6, 3, 6, 8);
    return p;
}

// Without a pen, the red block covers exactly the 24 by 28 pixels.
QPixmap SuiviPdfImage()
{
    QPixmap p(24, 28);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setBrush(QColor(200, 30, 30));
    painter.setPen(Qt::NoPen);
    painter.drawRect(0, 0, 24, 28);
    painter.setPen(Qt::white);
    QFont f = painter.font();
    f.setPixelSize(8);
    f.setBold(true);
    painter.setFont(f);
    painter.drawText(QRect(0, 0, 24, 28), Qt::AlignCenter, QStringLiteral("PDF"));
    return p;
}

// The memo shows line breaks; the record keeps CR LF pairs.
QString SuiviMemoStocke(const QPlainTextEdit *memo)
{
    // toPlainText() separates lines with a bare line feed, so "a\nb" on screen is stored as
    // "a\r\nb".
    QString t = memo->toPlainText();
    t.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return t;
}

void SuiviMemoAffiche(QPlainTextEdit *memo, QString texte)
{
    // Reverses SuiviMemoStocke. The document is marked unmodified at the end because the form's
    // event filter saves a memo on focus loss when it is modified, and text put there by the
    // program must not count as typing. Code that wants such text saved has to call SaveProfil
    // itself.
    texte.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QSignalBlocker b(memo);
    memo->setPlainText(texte);
    memo->document()->setModified(false);
}

QLabel *SuiviLien(const QString &texte, QWidget *parent, const QString &nom)
{
    // The label emits linkActivated when its link is clicked, so the link needs a target, here the
    // dummy "#". The caption is escaped because the label renders it as rich text.
    auto *l = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(texte.toHtmlEscaped()), parent);
    l->setObjectName(nom);
    l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    return l;
}

// A partner's share of the names: the start of its column names, the start of its edits' object
// names, and the panel title. With the table below, "MEDICAL" and "FAX" give the column
// MEDICAL_FAX and the edit edMedicalFax.
struct SuiviPartenaire
{
    const char *colonne, *edit, *titre;
};
constexpr SuiviPartenaire kSuiviPartenaires[] = {{"MEDICAL", "edMedical", "Le monde médical"},
                                                 {"PARAMEDICAL", "edParamedical", "Le monde paramédical"},
                                                 {"PSYCHOMEDICAL", "edPsycho", "Le monde psychomédical"},
                                                 {"AVIQ", "edAviq", "L'AVIQ"},
                                                 {"PHARE", "edPhare", "Le service PHARE"}};
// One field that the partner panels repeat. An empty libelle means no label of its own: the edit
// continues the row of the field before it, as the postcode and the town do after the address.
struct SuiviChampPartenaire
{
    const char *colonne, *edit, *libelle;
};
constexpr SuiviChampPartenaire kSuiviChamps[] = {{"DENOMINATION", "Denomination", "Dénomination:"},
                                                 {"CONTACT", "Contact", "Contact:"},
                                                 {"DATE", "Date", "Date :"},
                                                 {"ADRESSE", "Adresse", "Adresse:"},
                                                 {"CODE_POSTAL", "CodePostal", ""},
                                                 {"LOCALITE", "Localite", ""},
                                                 {"TELEPHONE", "Telephone", "Téléphone:"},
                                                 {"FAX", "Fax", "Fax:"},
                                                 {"EMAIL", "Email", "E-mail :"},
                                                 {"RESPONSABLE", "Responsable", "Responsable:"}};

} // namespace

// ---------------------------------------------------------------- panels

TPanneauSuivi::TPanneauSuivi(const QString &titre, QWidget *parent) : QWidget(parent)
{
    // Builds a title line over an empty body. The body gets no layout here; the code that creates
    // the panel installs one on Corps(). A QLabel has no clicked signal, so the mark and the title
    // are watched through the event filter. SetDeplie comes last because it uses both the body and
    // the mark.
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto *tete = new QHBoxLayout;
    imgToggle = new QLabel(this);
    imgToggle->setObjectName(QStringLiteral("imgToggle"));
    lblTitre = new QLabel(titre, this);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont f = lblTitre->font();
    f.setBold(true);
    lblTitre->setFont(f);
    tete->addWidget(imgToggle);
    tete->addWidget(lblTitre, 1);
    v->addLayout(tete);
    m_corps = new QWidget(this);
    v->addWidget(m_corps, 1);
    imgToggle->installEventFilter(this);
    lblTitre->installEventFilter(this);
    SetDeplie(true);
}

// The mark shows what a click would do: plus on a folded panel, minus on an open one. The "plus"
// property repeats that state in a readable form, since a pixmap cannot easily be compared.
void TPanneauSuivi::SetDeplie(bool deplie)
{
    m_deplie = deplie;
    m_corps->setVisible(deplie);
    imgToggle->setPixmap(SuiviPlusMoins(!deplie));
    imgToggle->setProperty("plus", !deplie);
}

// A click on the mark or the title folds or unfolds the body. Hiding the mark turns folding off,
// which CreeProfil uses for panels that stay open; isHidden() tests that explicit hiding and is
// not affected by a parent on a tab that is not showing.
bool TPanneauSuivi::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == imgToggle || watched == lblTitre) && event->type() == QEvent::MouseButtonRelease &&
        !imgToggle->isHidden()) {
        SetDeplie(!m_deplie);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------- window

std::function<void(TFrmSuiviScolaire &)> &TFrmSuiviScolaire::ActualisationSms()
{
    // A hook shared by all instances. It is empty until someone assigns to the returned reference,
    // so callers test it first. When set, it runs before the list is refreshed by btnRefresh.
    static std::function<void(TFrmSuiviScolaire &)> f;
    return f;
}

std::function<void(TFrmSuiviScolaire &, QEvent *)> &TFrmSuiviScolaire::ImpressionSuivi()
{
    // Hook for the two print messages; it receives the event itself so that it can tell them
    // apart. While it is empty, both messages do nothing.
    static std::function<void(TFrmSuiviScolaire &, QEvent *)> f;
    return f;
}

std::function<QString(QWidget *)> &TFrmSuiviScolaire::ChoixFichierPdf()
{
    // When set, replaces the file dialog in StockePdf. An empty result counts as cancelled.
    static std::function<QString(QWidget *)> f;
    return f;
}

std::function<bool(const QString &)> &TFrmSuiviScolaire::OuvreurPdf()
{
    // When set, replaces the desktop's own viewer in VisualisePdf; its result is not read there.
    static std::function<bool(const QString &)> f;
    return f;
}

// The icons are built in the initialiser list because CreeHistorique already uses them for its
// buttons. The two Cree methods run in the order the tabs are to appear. From the first show on,
// changing tab reads the profile again; before that, m_demarre keeps currentChanged from loading
// anything.
TFrmSuiviScolaire::TFrmSuiviScolaire(QWidget *parent) : QWidget(parent), imgListIcone(SuiviIcones())
{
    setObjectName(QStringLiteral("FrmSuiviScolaire"));
    setWindowTitle(QStringLiteral("Suivi scolaire"));
    auto *racine = new QVBoxLayout(this);
    auto *titre = new QLabel(QStringLiteral("Suivi scolaire"), this);
    QFont f = titre->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    titre->setFont(f);
    racine->addWidget(titre);
    pgcSuivi = new QTabWidget(this);
    pgcSuivi->setObjectName(QStringLiteral("pgcSuivi"));
    racine->addWidget(pgcSuivi, 1);
    CreeHistorique();
    CreeProfil();
    connect(pgcSuivi, &QTabWidget::currentChanged, this, [this] {
        if (m_demarre)
            LoadProfil();
    });
}

TFrmSuiviScolaire::~TFrmSuiviScolaire() = default;

void TFrmSuiviScolaire::CreeHistorique()
{
    tsSuivi = new QWidget;
    tsSuivi->setObjectName(QStringLiteral("tsSuivi"));
    pgcSuivi->addTab(tsSuivi, QStringLiteral("Suivi de la vie scolaire"));
    auto *v = new QVBoxLayout(tsSuivi);
    auto *barre = new QToolBar(tsSuivi);
    barre->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    v->addWidget(barre);
    // Creates one toolbar button and stores it in the member passed by reference. The icon number
    // is a position in imgListIcone, and -1 leaves the button without an icon.
    auto bouton = [this, barre](QToolButton *&b, const char *nom, const char *texte, const char *aide,
                                int icone) {
        b = new QToolButton(barre);
        b->setObjectName(QLatin1String(nom));
        b->setText(QString::fromUtf8(texte));
        b->setToolTip(QString::fromUtf8(aide));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        if (icone >= 0)
            b->setIcon(imgListIcone[icone]);
        b->setIconSize(QSize(32, 20));
        barre->addWidget(b);
    };
    bouton(btnPms, "btnPms", "Centre PMS", "Pms", 9);
    bouton(btnTelephone, "btnTelephone", "Téléphone", "Téléphone", 10);
    bouton(btnRendezVous, "btnRendezVous", "Rendez-vous", "Rendez-vous", 5);
    bouton(btnCourrier, "btnCourrier", "Courrier", "Courrier", 0);
    bouton(btnNotes, "btnNotes", "Notes", "Notes", 4);
    bouton(btnReunion, "btnReunion", "Réunion", "Réunion", 8);
    bouton(btnCourriel, "btnCourriel", "Courriel", "Mail", 2);
    barre->addSeparator();
    bouton(btnRefresh, "btnRefresh", "Actualiser", "Actualiser la liste", -1);
    // The second value is the entry kind handed to TFrmAjoutSuivi through FamilleClick, not an
    // icon position: btnPms has icon 9 but kind 8.
    const std::pair<QToolButton *, int> familles[] = {{btnPms, 8},      {btnTelephone, 1}, {btnRendezVous, 2},
                                                      {btnCourrier, 4}, {btnNotes, 5},     {btnReunion, 9},
                                                      {btnCourriel, 7}};
    // The init-capture copies the number into the lambda, as C++17 does not allow a structured
    // binding to be captured directly.
    for (const auto &[b, famille] : familles)
        connect(b, &QToolButton::clicked, this, [this, famille = famille] { FamilleClick(famille); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] {
        // The hook comes first so that the refreshed list includes what it changed.
        if (ActualisationSms())
            ActualisationSms()(*this);
        RafraichitHistorique();
    });

    auto *h = new QHBoxLayout;
    v->addLayout(h, 1);
    tvSuivi = new QTreeWidget(tsSuivi);
    tvSuivi->setObjectName(QStringLiteral("tvSuivi"));
    tvSuivi->setHeaderLabels({QStringLiteral("Ecole"), QStringLiteral("Date"), QStringLiteral("Description"),
                              QStringLiteral("Utilisateur")});
    tvSuivi->setRootIsDecorated(false);
    tvSuivi->setItemsExpandable(false);
    tvSuivi->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSuivi->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvSuivi->setIconSize(QSize(32, 20));
    tvSuivi->setContextMenuPolicy(Qt::CustomContextMenu);
    tvSuivi->header()->resizeSection(0, 50);
    tvSuivi->header()->resizeSection(1, 90);
    tvSuivi->header()->resizeSection(2, 420);
    h->addWidget(tvSuivi, 1);
    popSuivi = new QMenu(this);
    popSuivi->setObjectName(QStringLiteral("popSuivi"));
    mnuModifier = popSuivi->addAction(QStringLiteral("Modifier"));
    mnuModifier->setObjectName(QStringLiteral("mnuModifier"));
    mnuSupprimer = popSuivi->addAction(QStringLiteral("Supprimer"));
    mnuSupprimer->setObjectName(QStringLiteral("mnuSupprimer"));
    // Follow-up entries can be changed, but logged documents can only be deleted, so Modifier is
    // greyed for a row without Suivi. With no current row the index is -1, which disables it too.
    connect(popSuivi, &QMenu::aboutToShow, this, [this] {
        QTreeWidgetItem *it = tvSuivi->currentItem();
        const int i = it ? it->data(0, kRoleHistorique).toInt() : -1;
        mnuModifier->setEnabled(i >= 0 && i < m_historique.size() && m_historique[i].Suivi);
    });
    connect(tvSuivi, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { popSuivi->popup(tvSuivi->viewport()->mapToGlobal(p)); });
    connect(mnuModifier, &QAction::triggered, this, [this] {
        // The right is checked here because EditSuivi does not check it; each path leading there
        // has to do so first. Supprime makes its own check.
        if (CheckDroitModification(m_ecole, m_eleve, m_codeUtilisateur))
            EditSuivi(1);
    });
    connect(mnuSupprimer, &QAction::triggered, this, [this] { Supprime(); });
    // A double click does the same as Modifier, and does nothing on a document row.
    connect(tvSuivi, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *it) {
        const int i = it->data(0, kRoleHistorique).toInt();
        if (i >= 0 && i < m_historique.size() && m_historique[i].Suivi &&
            CheckDroitModification(m_ecole, m_eleve, m_codeUtilisateur))
            EditSuivi(1);
    });

    panDetails = new QWidget(tsSuivi);
    panDetails->setObjectName(QStringLiteral("panDetails"));
    panDetails->setFixedWidth(30);
    auto *d = new QVBoxLayout(panDetails);
    d->setContentsMargins(0, 0, 0, 0);
    btnDetails = new QPushButton(QStringLiteral("<<"), panDetails);
    btnDetails->setObjectName(QStringLiteral("btnDetails"));
    auto *lblDetails = new QLabel(QStringLiteral("Détails"), panDetails);
    lblDetails->setObjectName(QStringLiteral("lblDetails"));
    d->addWidget(btnDetails);
    d->addWidget(lblDetails);
    d->addStretch();
    h->addWidget(panDetails);
    // The button's text is the state: "<<" means the strip is folded to 30 pixels, and a click
    // widens it to 260 and turns the text into ">>".
    connect(btnDetails, &QPushButton::clicked, this, [this] {
        const bool deplier = btnDetails->text() == QLatin1String("<<");
        panDetails->setFixedWidth(deplier ? 260 : 30);
        btnDetails->setText(deplier ? QStringLiteral(">>") : QStringLiteral("<<"));
    });
}

// Builds the four profile tabs with a few local helpers that create a field and wire it for
// saving. Dates, the combo, the radio buttons and the partner edits save through their signals;
// memos and test scores save when they lose the focus, through eventFilter. A field added here
// also has to be read in LoadProfil and written in SaveProfil.
void TFrmSuiviScolaire::CreeProfil()
{
    // The reading tests and the first two documents are always open.
    auto panneau = [this](QWidget *onglet, QBoxLayout *dans, const QString &titre, int etirement,
                          bool pliable = true) {
        auto *p = new TPanneauSuivi(titre, onglet);
        dans->addWidget(p, etirement);
        // Panneaux holds the panels that LoadProfil folds and unfolds. The others stay out of it,
        // and hiding their mark stops clicks from folding them.
        if (pliable)
            Panneaux << p;
        else
            p->imgToggle->hide();
        return p;
    };
    // Fills the panel's body with one memo bound to a column. The same column name appears in the
    // memo tables of LoadProfil and SaveProfil and must match there. The event filter is what
    // saves the memo on focus loss.
    auto memo = [this](TPanneauSuivi *p, const char *nom, const char *colonne) {
        auto *m = new QPlainTextEdit(p->Corps());
        m->setObjectName(QLatin1String(nom));
        LieAColonne(m, QStringLiteral("INFO_APPRENTISSAGE"), QLatin1String(colonne));
        auto *l = new QVBoxLayout(p->Corps());
        l->setContentsMargins(4, 0, 4, 4);
        l->addWidget(m);
        m->installEventFilter(this);
        return m;
    };
    auto date = [this](QWidget *parent, const char *nom) {
        auto *d = new QDateEdit(parent);
        d->setObjectName(QLatin1String(nom));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        // dateChanged is emitted for setDate() as well as for typing, so code that sets a date
        // must do it under m_chargement or it would save the record.
        connect(d, &QDateEdit::dateChanged, this, [this] { SaveProfil(); });
        return d;
    };

    // Informations personnelles
    tsInformations = new QWidget;
    tsInformations->setObjectName(QStringLiteral("tsInformations"));
    pgcSuivi->addTab(tsInformations, QStringLiteral("Informations personnelles"));
    auto *vi = new QVBoxLayout(tsInformations);
    panGeneral = panneau(tsInformations, vi, QStringLiteral("Général"), 0);
    panGeneral->setObjectName(QStringLiteral("panGeneral"));
    auto *g = new QGridLayout(panGeneral->Corps());
    // Builds one yes/no question on a grid row, with a "since" date in its own widget so that it
    // can be hidden unless the answer is yes. The radio buttons are watched for the Delete key,
    // which takes the answer back.
    auto reponse = [this, g, &date](int ligne, const char *libelle, QRadioButton *&oui, QRadioButton *&non,
                                    const char *nomOui, const char *nomNon, QWidget *&rang,
                                    QDateEdit *&picker, const char *nomPicker) {
        g->addWidget(new QLabel(QString::fromUtf8(libelle)), ligne, 0);
        oui = new QRadioButton(QStringLiteral("Oui"));
        oui->setObjectName(QLatin1String(nomOui));
        non = new QRadioButton(QStringLiteral("Non"));
        non->setObjectName(QLatin1String(nomNon));
        // Each question needs its own group: the buttons end up with the same parent, and without
        // groups Qt would let only one of the four be checked.
        auto *groupe = new QButtonGroup(this);
        groupe->addButton(oui);
        groupe->addButton(non);
        g->addWidget(oui, ligne, 1);
        g->addWidget(non, ligne, 2);
        rang = new QWidget;
        auto *h = new QHBoxLayout(rang);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QStringLiteral("Depuis le :")));
        picker = date(rang, nomPicker);
        h->addWidget(picker);
        g->addWidget(rang, ligne, 3);
        oui->installEventFilter(this);
        non->installEventFilter(this);
    };
    reponse(0, "C.E.B. :", rbCebOui, rbCebNon, "rbCebOui", "rbCebNon", rowCeb, dtCEB, "dtCEB");
    reponse(1, "Intégration :", rbIntegrationOui, rbIntegrationNon, "rbIntegrationOui", "rbIntegrationNon",
            rowIntegration, dtIntegration, "dtIntegration");
    rowTypeIntegration = new QWidget;
    auto *ht = new QHBoxLayout(rowTypeIntegration);
    ht->setContentsMargins(0, 0, 0, 0);
    ht->addWidget(new QLabel(QStringLiteral("Type d'intégration :")));
    cmbTypeIntegration = new QComboBox(rowTypeIntegration);
    cmbTypeIntegration->setObjectName(QStringLiteral("cmbTypeIntegration"));
    ht->addWidget(cmbTypeIntegration);
    g->addWidget(rowTypeIntegration, 2, 1, 1, 3);
    g->setColumnStretch(4, 1);
    // Emitted for changes made by the program too, which is why Setup blocks the combo's signals
    // and LoadProfil works under m_chargement.
    connect(cmbTypeIntegration, &QComboBox::currentIndexChanged, this, [this] { SaveProfil(); });
    for (QRadioButton *rb : {rbCebOui, rbCebNon, rbIntegrationOui, rbIntegrationNon})
        connect(rb, &QRadioButton::clicked, this, [this] {
            // clicked comes from the user and not from setChecked(), so LoadProfil has to show
            // these rows itself. Both questions are refreshed whichever button was clicked.
            rowCeb->setVisible(rbCebOui->isChecked());
            rowIntegration->setVisible(rbIntegrationOui->isChecked());
            rowTypeIntegration->setVisible(rbIntegrationOui->isChecked());
            SaveProfil();
        });

    TPanneauSuivi *p =
        panneau(tsInformations, vi,
                QStringLiteral("Besoins spécifiques (trouble DYS, TDA/H, audition, vue, HP, etc...)"), 1);
    memBesoinSpecifique = memo(p, "memBesoinSpecifique", "BESOINS_SPECIFIQUES");
    lnkTroubles = SuiviLien(QStringLiteral("choisir parmi une liste de troubles..."), p->Corps(),
                            QStringLiteral("lnkTroubles"));
    // The cast relies on the memo helper having put a QVBoxLayout on this body just before.
    static_cast<QVBoxLayout *>(p->Corps()->layout())->addWidget(lnkTroubles);
    connect(lnkTroubles, &QLabel::linkActivated, this, [this] { ChoisitTroubles(); });
    memPriseEnCharge =
        memo(panneau(tsInformations, vi,
                     QStringLiteral("Prise(s) en charge privée(s) - Antérieures / Actuelles"), 1),
             "memPriseEnCharge", "PRISE_EN_CHARGE");
    panSituationFamiliale = panneau(tsInformations, vi, QStringLiteral("Situation familiale et sociale"), 1);
    memSituationFamiliale = memo(panSituationFamiliale, "memSituationFamiliale", "SITUATION_FAMILIALE");
    memNotes = memo(panneau(tsInformations, vi, QStringLiteral("Notes à destination des enseignants"), 1),
                    "memNotes", "NOTES");

    // PDF documents
    popPdf = new QMenu(this);
    popPdf->setObjectName(QStringLiteral("popPdf"));
    mnuVisualiser = popPdf->addAction(QStringLiteral("Visualiser"));
    mnuModifierPdf = popPdf->addAction(QStringLiteral("Modifier"));
    mnuSupprimerPdf = popPdf->addAction(QStringLiteral("Supprimer"));
    mnuVisualiser->setObjectName(QStringLiteral("mnuVisualiser"));
    mnuModifierPdf->setObjectName(QStringLiteral("mnuModifierPdf"));
    mnuSupprimerPdf->setObjectName(QStringLiteral("mnuSupprimerPdf"));
    // One menu serves the four documents, so its actions read m_kindPdf when triggered to know
    // which one is meant.
    connect(mnuVisualiser, &QAction::triggered, this, [this] { VisualisePdf(m_kindPdf); });
    connect(mnuModifierPdf, &QAction::triggered, this, [this] { StockePdf(m_kindPdf); });
    connect(mnuSupprimerPdf, &QAction::triggered, this, [this] { SupprimePdf(m_kindPdf); });
    // Builds the panel of one PDF document. Kinds run from 1 to 4 and sit in Documents at kind -
    // 1. The add link and the three other widgets are alternatives: AfficheDocument shows one set
    // or the other depending on whether a document is stored.
    auto document = [this, &panneau](QWidget *onglet, QBoxLayout *dans, int kind, const QString &titre) {
        TDocumentPia &d = Documents[kind - 1];
        d.Kind = kind;
        d.Panneau = panneau(onglet, dans, titre, 0, kind > 2);
        auto *h = new QHBoxLayout(d.Panneau->Corps());
        h->setContentsMargins(4, 0, 4, 4);
        d.lnkAjouter = SuiviLien(QStringLiteral("Ajouter un document PDF"), d.Panneau->Corps(),
                                 QStringLiteral("lnkAjouterPdf%1").arg(kind));
        d.imgPdf = new QLabel(d.Panneau->Corps());
        d.imgPdf->setObjectName(QStringLiteral("imgPdf%1").arg(kind));
        d.imgPdf->setPixmap(SuiviPdfImage());
        d.imgPdf->setCursor(Qt::PointingHandCursor);
        // A click on the image opens the document through the form's eventFilter.
        d.imgPdf->installEventFilter(this);
        d.lblDate = new QLabel(d.Panneau->Corps());
        d.lblDate->setObjectName(QStringLiteral("lblDatePdf%1").arg(kind));
        d.lnkActions = SuiviLien(QStringLiteral("actions..."), d.Panneau->Corps(),
                                 QStringLiteral("lnkActionsPdf%1").arg(kind));
        h->addWidget(d.lnkAjouter);
        h->addWidget(d.imgPdf);
        h->addWidget(d.lblDate);
        h->addWidget(d.lnkActions);
        h->addStretch();
        connect(d.lnkAjouter, &QLabel::linkActivated, this, [this, kind] { StockePdf(kind); });
        connect(d.lnkActions, &QLabel::linkActivated, this, [this, kind] {
            // Must be set before the menu opens, as the menu's actions work on this kind.
            m_kindPdf = kind;
            QLabel *l = Documents[kind - 1].lnkActions;
            popPdf->popup(l->mapToGlobal(QPoint(35, 1)));
        });
    };

    // Profil d'apprenstissage
    tsProfil = new QWidget;
    tsProfil->setObjectName(QStringLiteral("tsProfil"));
    pgcSuivi->addTab(tsProfil, QStringLiteral("Profil d'apprenstissage"));
    auto *vp = new QVBoxLayout(tsProfil);
    document(tsProfil, vp, 1, QStringLiteral("Etoile des apprentissages"));
    document(tsProfil, vp, 2, QStringLiteral("Test auditif - visuel"));
    // Builds one reading-test row: label, score and result text. The pair stored in m_tests lets
    // ResultatTest find the result label from the edit, and also marks the edit as a test for
    // eventFilter. The result starts with the text that PlageTest gives and follows each change of
    // the score.
    auto test = [this](QGridLayout *grille, int ligne, const QString &libelle, QLineEdit *&edit,
                       const char *nom, TTestLecture t, const char *colonne) {
        grille->addWidget(new QLabel(libelle), ligne, 0);
        edit = new QLineEdit;
        edit->setObjectName(QLatin1String(nom));
        // The test's scale: a score of one digit, two for the fluency.
        LieAColonne(edit, QStringLiteral("INFO_APPRENTISSAGE"), QLatin1String(colonne),
                    t == TTestLecture::Fluidite ? 2 : 1);
        edit->setFixedWidth(40);
        // MetAJourTest reads this property back to know which test the score belongs to.
        edit->setProperty("test", static_cast<int>(t));
        InstallKeyFilter(edit, FilterNumericKey);
        auto *resultat = new QLabel(PlageTest(t));
        resultat->setObjectName(QLatin1String(nom) + QStringLiteral("Resultat"));
        grille->addWidget(edit, ligne, 1);
        grille->addWidget(resultat, ligne, 2);
        m_tests.append({edit, resultat});
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { MetAJourTest(edit); });
    };
    TPanneauSuivi *pf = panneau(tsProfil, vp, QStringLiteral("Test de lecture - Fluidité"), 0, false);
    auto *gf = new QGridLayout(pf->Corps());
    test(gf, 0, QStringLiteral("Fluidité :"), edFluidite, "edFluidite", TTestLecture::Fluidite,
         "FLUDITE_LECTURE");
    gf->setColumnStretch(2, 1);
    TPanneauSuivi *pc = panneau(tsProfil, vp, QStringLiteral("- 1 - Compréhension à la lecture"), 0, false);
    auto *gc = new QGridLayout(pc->Corps());
    test(gc, 0, QStringLiteral("Sens global :"), edComprehensionSensGlobal, "edComprehensionSensGlobal",
         TTestLecture::SensGlobal, "COMPRE_SENS_GLOBAL");
    test(gc, 1, QStringLiteral("Informations explicites :"), edComprehensionExplicite,
         "edComprehensionExplicite", TTestLecture::Explicite, "COMPRE_EXPLICITE");
    test(gc, 2, QStringLiteral("Informations implicites :"), edComprehensionImplicite,
         "edComprehensionImplicite", TTestLecture::Implicite, "COMPRE_IMPLICITE");
    gc->setColumnStretch(2, 1);
    TPanneauSuivi *pm = panneau(tsProfil, vp, QStringLiteral("- 2 - Méthodologie"), 0, false);
    auto *gm = new QGridLayout(pm->Corps());
    test(gm, 0, QStringLiteral("Questions fermées :"), edQuestionFermee, "edQuestionFermee",
         TTestLecture::QuestionFermee, "QUESTION_FERME");
    test(gm, 1, QStringLiteral("Questions ouvertes à réponse brève :"), edQuestionBreve, "edQuestionBreve",
         TTestLecture::QuestionBreve, "QUESTION_OUVERTE_BREVE");
    test(gm, 2, QStringLiteral("Questions ouvertes à réponse développée :"), edQuestionDeveloppee,
         "edQuestionDeveloppee", TTestLecture::QuestionDeveloppee, "QUESTION_OUVERTE_DEVEL");
    gm->setColumnStretch(2, 1);
    vp->addStretch();

    // Organisation des apprentissages
    tsOrganisation = new QWidget;
    tsOrganisation->setObjectName(QStringLiteral("tsOrganisation"));
    pgcSuivi->addTab(tsOrganisation, QStringLiteral("Organisation des apprentissages"));
    auto *vo = new QVBoxLayout(tsOrganisation);
    memAmenagementMateriel =
        memo(panneau(tsOrganisation, vo, QStringLiteral("Aménagements matériels et limites"), 1),
             "memAmenagementMateriel", "AMENAGEMENT_MATERIEL");
    memAmenagementOrganisationel =
        memo(panneau(tsOrganisation, vo, QStringLiteral("Aménagements organisationnels et limites"), 1),
             "memAmenagementOrganisationel", "AMENAGEMENT_ORGANISAT");
    memAmenagementPedagogique =
        memo(panneau(tsOrganisation, vo, QStringLiteral("Aménagements pédagogiques et limites"), 1),
             "memAmenagementPedagogique", "AMENAGEMENT_PEDA");
    document(tsOrganisation, vo, 3, QStringLiteral("Plans d'action"));
    document(tsOrganisation, vo, 4, QStringLiteral("Evaluations des plans d'actions"));

    // Partenaires
    tsPartenaires = new QWidget;
    tsPartenaires->setObjectName(QStringLiteral("tsPartenaires"));
    auto *defilement = new QScrollArea;
    defilement->setWidgetResizable(true);
    auto *contenu = new QWidget;
    defilement->setWidget(contenu);
    auto *vt = new QVBoxLayout(tsPartenaires);
    vt->setContentsMargins(0, 0, 0, 0);
    vt->addWidget(defilement);
    pgcSuivi->addTab(tsPartenaires, QStringLiteral("Partenaires"));
    auto *vpa = new QVBoxLayout(contenu);
    for (const SuiviPartenaire &sp : kSuiviPartenaires) {
        TPanneauSuivi *pp = panneau(contenu, vpa, QString::fromUtf8(sp.titre), 0);
        auto *grille = new QGridLayout(pp->Corps());
        const QString prefixe = QLatin1String(sp.colonne);
        // The RESPONSABLE field exists for these two partners; the loop skips it for the others,
        // so they have no such entry in m_partenaires.
        const bool responsable = prefixe == QLatin1String("AVIQ") || prefixe == QLatin1String("PHARE");
        int ligne = 0, colonne = 0;
        for (const SuiviChampPartenaire &c : kSuiviChamps) {
            const QString champ = QLatin1String(c.colonne);
            if (champ == QLatin1String("RESPONSABLE") && !responsable)
                continue;
            auto *e = new QLineEdit(pp->Corps());
            QString nom = QLatin1String(sp.edit) + QLatin1String(c.edit);
            // The one object name that the prefix-and-suffix rule does not produce as wanted.
            if (nom == QLatin1String("edAviqEmail"))
                nom = QStringLiteral("edAviqEMail");
            e->setObjectName(nom);
            LieAColonne(e, QStringLiteral("INFO_APPRENTISSAGE"), prefixe + QLatin1Char('_') + champ);
            m_partenaires.append({prefixe + QLatin1Char('_') + champ, e});
            connect(e, &QLineEdit::editingFinished, this, [this, e] {
                // editingFinished also arrives when the edit loses the focus unchanged; the
                // modified flag limits saving to text the user typed. It is cleared first, so that
                // a focus loss caused by an error box in SaveProfil does not save a second time.
                if (e->isModified()) {
                    e->setModified(false);
                    SaveProfil();
                }
            });
            // A labelled field starts a new row if the current one is in use; an unlabelled one
            // goes into the next free column. The address on row 3 thus takes columns 0 and 1, the
            // postcode column 2 and the town column 3. The fields listed below close their row;
            // ADRESSE and CODE_POSTAL are left out so that the row goes on.
            if (*c.libelle) {
                if (colonne > 0) {
                    ++ligne;
                    colonne = 0;
                }
                grille->addWidget(new QLabel(QString::fromUtf8(c.libelle)), ligne, colonne++);
            }
            grille->addWidget(e, ligne, colonne++);
            if (champ == QLatin1String("DENOMINATION") || champ == QLatin1String("CONTACT") ||
                champ == QLatin1String("DATE") || champ == QLatin1String("TELEPHONE") ||
                champ == QLatin1String("FAX") || champ == QLatin1String("EMAIL") ||
                champ == QLatin1String("RESPONSABLE") || champ == QLatin1String("LOCALITE")) {
                ++ligne;
                colonne = 0;
            }
        }
        if (prefixe == QLatin1String("PSYCHOMEDICAL")) {
            btnPmsCoordonnees = new QToolButton(pp->Corps());
            btnPmsCoordonnees->setObjectName(QStringLiteral("btnPmsCoordonnees"));
            btnPmsCoordonnees->setText(QStringLiteral("PMS"));
            btnPmsCoordonnees->setToolTip(QStringLiteral("Insère les coordonnées du PMS"));
            // Row 0 holds the name's label and edit in columns 0 and 1, so column 3 is free.
            grille->addWidget(btnPmsCoordonnees, 0, 3);
            connect(btnPmsCoordonnees, &QToolButton::clicked, this, [this] { InsereCoordonneesPms(); });
        }
    }
    vpa->addStretch();
}

// Gives null for an edit that is not a reading test; eventFilter and MetAJourTest rely on that to
// ignore other edits.
QLabel *TFrmSuiviScolaire::ResultatTest(QLineEdit *edit) const
{
    for (const auto &[e, l] : m_tests)
        if (e == edit)
            return l;
    return nullptr;
}

// Looks an edit up by its full column name, such as PSYCHOMEDICAL_ADRESSE, and gives null if no
// panel has that column.
QLineEdit *TFrmSuiviScolaire::EditPartenaire(const QString &colonne) const
{
    for (const auto &[c, e] : m_partenaires)
        if (c == colonne)
            return e;
    return nullptr;
}

// Takes over the pupil, the school and the user's rights, and loads the year's follow-up entries.
// The current entry and the history are dropped before m_suivis, since they point into it. The
// screen is not redrawn: the caller has to follow with a rebuild, or with the first show.
void TFrmSuiviScolaire::Init(TEleve *eleve, TEcole *ecole, bool restreint, const QString &codeUtilisateur)
{
    m_eleve = eleve;
    m_ecole = ecole;
    m_restreint = restreint;
    m_codeUtilisateur = codeUtilisateur;
    m_suiviCourant = nullptr;
    m_historique.clear();
    m_suivis.reset();
    if (!ecole)
        return;
    // If loading fails, m_suivis stays null. RebuildHistorique then shows an empty list and
    // EditSuivi does nothing.
    try {
        m_suivis = std::make_unique<TSuivisEleves>(ecole->AnneeScolaire);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmSuiviScolaire::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_demarre) {
        m_demarre = true;
        // Posted and not called directly, so the window can appear before the loading starts. Qt's
        // event queue takes ownership of the event.
        QCoreApplication::postEvent(this, new TWindowMessage(MSG_CHARGEMENT_DIFFERE));
    }
}

// Adapts the tabs to the settings and to the user's rights, fills the combo and draws the history.
// It runs once, from the deferred message, after Init has set m_restreint.
void TFrmSuiviScolaire::Setup()
{
    const int profil = pgcSuivi->indexOf(tsProfil);
    pgcSuivi->setTabVisible(profil, GlobalParams.PIAERASMUS);
    // Indexes 2 and 3 are document kinds 3 and 4, the action plans and their evaluations on the
    // organisation tab.
    Documents[2].Panneau->setVisible(GlobalParams.PIAERASMUS);
    Documents[3].Panneau->setVisible(GlobalParams.PIAERASMUS);
    // The restricted view loses the history, the family situation, the partners and the commands
    // that change something. The fields themselves are made read-only in LoadProfil.
    if (m_restreint) {
        pgcSuivi->setTabVisible(pgcSuivi->indexOf(tsSuivi), false);
        panSituationFamiliale->hide();
        pgcSuivi->setTabVisible(pgcSuivi->indexOf(tsPartenaires), false);
        lnkTroubles->hide();
        mnuModifierPdf->setVisible(false);
        mnuSupprimerPdf->setVisible(false);
    }
    {
        // addItems() selects the first entry, and m_chargement is not set here, so without the
        // blocker filling the combo would call SaveProfil.
        const QSignalBlocker b(cmbTypeIntegration);
        cmbTypeIntegration->clear();
        cmbTypeIntegration->addItems(TypesIntegration());
    }
    RebuildHistorique();
}

// Handles the shell's messages and the form's own deferred-loading message. A custom event of
// another class goes to QWidget.
void TFrmSuiviScolaire::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return QWidget::customEvent(event);
    switch (static_cast<int>(event->type())) {
    case MSG_CHARGEMENT_DIFFERE:
        // Lets pending paint events through, so the empty window is visible during the loading.
        QCoreApplication::processEvents();
        Setup();
        // Opens on the history, or on the personal information when Setup has hidden the history.
        // LoadProfil follows explicitly because no currentChanged is emitted if that tab is
        // already the current one.
        pgcSuivi->setCurrentWidget(pgcSuivi->isTabVisible(pgcSuivi->indexOf(tsSuivi)) ? tsSuivi
                                                                                      : tsInformations);
        LoadProfil();
        break;
    case MSG_ELEVE_SELECTIONNE:
        SelectionneEleve(m->WParamAs<TEleve>());
        break;
    case MSG_MESSAGES_ENVOYES:
        // Selecting the same pupil again drops the document log, so that newly sent messages can
        // appear in the list.
        SelectionneEleve(m_eleve);
        break;
    case MSG_ANNEE_CHANGEE:
        // The pupils and the entries shown were the old year's.
        if (auto *main = qobject_cast<TFrmMain *>(window()))
            Init(nullptr, main->Ecole(), m_restreint, m_codeUtilisateur);
        // Init does not redraw, so this call empties both the history and the profile. It also
        // runs when the form is not inside the main window.
        SelectionneEleve(nullptr);
        break;
    case MSG_IMPRESSION:
    case MSG_CHOIX_IMPRESSION:
        if (ImpressionSuivi())
            ImpressionSuivi()(*this, event);
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

// Changes the pupil and redraws both halves of the form; null empties them.
void TFrmSuiviScolaire::SelectionneEleve(TEleve *eleve)
{
    m_eleve = eleve;
    // The history holds pointers to the pupil's documents, so it is emptied before
    // ReleaseDocuments.
    m_historique.clear();
    if (eleve)
        eleve->ReleaseDocuments();
    RebuildHistorique();
    LoadProfil();
}

// Drops the pupil's document log before the rebuild asks for it again. The follow-up entries are
// taken from m_suivis as they are in memory.
void TFrmSuiviScolaire::RafraichitHistorique()
{
    if (m_eleve)
        m_eleve->ReleaseDocuments();
    RebuildHistorique();
}

void TFrmSuiviScolaire::RebuildHistorique()
{
    // Collects the pupil's follow-up entries and logged documents into one sorted list, then
    // redraws the tree from it. Without a pupil or without loaded entries the list stays empty,
    // and an error empties it as well, so the tree does not show half a history.
    m_historique.clear();
    if (m_eleve && m_suivis) {
        try {
            QList<TDocumentEleve *> documents;
            TDocumentsEleve *log = m_eleve->GetDocuments();
            for (int i = 0; i < log->Count(); ++i)
                documents << log->GetItem(i);
            m_historique = ElementsHistorique(*m_suivis, m_eleve->ELEVE_ID, documents);
            TriHistorique(m_historique);
        } catch (const Exception &e) {
            ShowError(e.Message());
            m_historique.clear();
        }
    }
    FillTree();
}

void TFrmSuiviScolaire::FillTree()
{
    // Draws one row for each element of m_historique, in the same order.
    tvSuivi->clear();
    QHash<QString, QString> utilisateurs;
    // Remembers user names during one fill, so that NomUtilisateurSuivi runs once for each code
    // and not for each row. Codes are compared without regard to case.
    auto nomUtilisateur = [&utilisateurs](const QString &code) -> QString {
        const QString cle = code.toUpper();
        auto it = utilisateurs.constFind(cle);
        if (it != utilisateurs.constEnd())
            return *it == cle ? code : *it;
        const QString nom = NomUtilisateurSuivi(code);
        // A code without a name comes back unchanged, and the key itself is stored as a marker for
        // that. If "abc" has no name, "ABC" is stored, and a later "Abc" is shown as "Abc", in its
        // own spelling.
        utilisateurs.insert(cle, nom == code ? cle : nom);
        return nom;
    };
    QTreeWidgetItem *courant = nullptr;
    for (int i = 0; i < m_historique.size(); ++i) {
        const TElementHistorique &e = m_historique[i];
        auto *it = new QTreeWidgetItem(tvSuivi);
        it->setData(0, kRoleHistorique, i);
        int icone = -1;
        it->setText(1, e.DateTexte);
        if (e.Suivi) {
            icone = IconeSuivi(e.Suivi->TYPE_SUIVI);
            it->setText(2, e.Suivi->REMARQUE);
            it->setText(3, nomUtilisateur(e.Suivi->CODE_USER));
            // The entry is recognised by its address, which selects it again after a rebuild.
            // m_suiviCourant therefore has to be cleared when the entry is deleted or m_suivis is
            // reloaded.
            if (e.Suivi == m_suiviCourant)
                courant = it;
        } else {
            icone = IconeDocument(*e.Document, GlobalParams.SMS_SENDER);
            QString libelle = e.Document->GetLibelle();
            // Keeps a document's description on one line of the tree.
            libelle.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            it->setText(2, libelle);
            it->setText(3, e.Document->CODE_USER);
        }
        // The icon number is kept even when it lies outside the icon list and the row gets no
        // icon.
        it->setData(0, Qt::UserRole + 21, icone);
        if (icone >= 0 && icone < imgListIcone.size())
            it->setIcon(0, imgListIcone[icone]);
    }
    if (courant)
        tvSuivi->setCurrentItem(courant);
}

bool TFrmSuiviScolaire::DroitModification() const
{
    return CheckDroitModification(m_ecole, m_eleve, m_codeUtilisateur);
}

// Starts a new entry of the given kind from one of the toolbar buttons. The right is checked
// before the pupil, so a user without it does not get the request to choose a pupil.
void TFrmSuiviScolaire::FamilleClick(int famille)
{
    if (!DroitModification())
        return;
    if (!m_eleve) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un élève."));
        return;
    }
    m_famille = famille;
    EditSuivi(0);
}

// Creates an entry with mode 0 or changes the current one with mode 1. A new entry takes its kind
// from m_famille, a change from the entry itself. The caller must have checked the right to
// modify.
void TFrmSuiviScolaire::EditSuivi(int mode)
{
    if (!m_eleve || !m_ecole || !m_suivis)
        return;
    int kind = m_famille;
    TSuiviEleve *suivi = nullptr;
    if (mode == 1) {
        QTreeWidgetItem *it = tvSuivi->currentItem();
        const int i = it ? it->data(0, kRoleHistorique).toInt() : -1;
        // A change needs an entry to change.
        if (i < 0 || i >= m_historique.size() || !m_historique[i].Suivi)
            return;
        suivi = m_historique[i].Suivi;
        kind = suivi->TYPE_SUIVI;
        m_famille = kind;
        m_suiviCourant = suivi;
    }
    TFrmAjoutSuivi dialogue(imgListIcone, this);
    // The dialog is given the first day of the school year and the last date allowed for an entry
    // of that year.
    dialogue.Init(kind, mode, m_ecole->GetDateDebutAnnee(), DateFinSuivi(m_ecole->AnneeScolaire));
    if (suivi)
        dialogue.Prepare(*suivi);
    if (ShowModal(dialogue) == QDialog::Accepted) {
        // A new entry is allocated after the dialog is accepted, so cancelling leaves nothing to
        // free. Add then hands it to m_suivis.
        if (!suivi)
            suivi = new TSuiviEleve;
        suivi->ELEVE_ID = m_eleve->ELEVE_ID;
        suivi->TYPE_SUIVI = dialogue.CodeChoisi();
        suivi->DATE = dialogue.DateChoisie();
        suivi->REMARQUE = dialogue.Remarque();
        suivi->ANNEE_SCOLAIRE = m_ecole->AnneeScolaire;
        // The user who saves replaces the one stored before, so the list shows the last person to
        // change the entry.
        suivi->CODE_USER = m_codeUtilisateur;
        m_suivis->Add(suivi);
        // Makes FillTree select this entry after the rebuild.
        m_suiviCourant = suivi;
        try {
            m_suivis->Save();
        } catch (const Exception &e) {
            ShowError(e.Message());
            // Nothing half-saved stays in memory: the year's entries are read again.
            m_suiviCourant = nullptr;
            m_historique.clear();
            Init(m_eleve, m_ecole, m_restreint, m_codeUtilisateur);
        }
    }
    // Also runs after a cancelled dialog, which redraws the same list and brings the selection
    // back to m_suiviCourant.
    RebuildHistorique();
    tvSuivi->setFocus();
}

// Deletes the current row, which may be a follow-up entry or a logged document; each is removed
// from its own list, and that list is then saved.
void TFrmSuiviScolaire::Supprime()
{
    if (!DroitModification())
        return;
    QTreeWidgetItem *it = tvSuivi->currentItem();
    const int i = it ? it->data(0, kRoleHistorique).toInt() : -1;
    // The question comes last in the condition, so it is not asked when no row is current.
    if (i < 0 || i >= m_historique.size() || !ConfirmDeletion())
        return;
    const TElementHistorique e = m_historique[i];
    try {
        if (e.Suivi) {
            // FillTree compares entries with this pointer, so it must not outlive the entry.
            if (e.Suivi == m_suiviCourant)
                m_suiviCourant = nullptr;
            m_suivis->Delete(e.Suivi);
            m_suivis->Save();
        } else if (m_eleve) {
            TDocumentsEleve *log = m_eleve->GetDocuments();
            log->Delete(e.Document);
            log->Save();
        }
    } catch (const Exception &ex) {
        ShowError(ex.Message());
        // The element is already gone from memory when Save fails. Both sources are therefore
        // dropped: Init loads the entries again, and the released document log is asked for again
        // by the rebuild.
        Init(m_eleve, m_ecole, m_restreint, m_codeUtilisateur);
        if (m_eleve)
            m_eleve->ReleaseDocuments();
    }
    // Until this call m_historique still lists the deleted element, so it must come before
    // anything else uses the list.
    RebuildHistorique();
}

// ---------------------------------------------------------------- profile

void TFrmSuiviScolaire::ClearProfil()
{
    // Empties the profile fields without saving. The previous value is put back at the end, so
    // that LoadProfil, which calls this in the middle of its own loading, stays protected
    // afterwards.
    const bool avant = m_chargement;
    m_chargement = true;
    // An exclusive group does not let its checked button be unchecked, so exclusivity is switched
    // off while all four are cleared and then restored.
    for (auto *g : findChildren<QButtonGroup *>())
        g->setExclusive(false);
    for (QRadioButton *rb : {rbCebOui, rbCebNon, rbIntegrationOui, rbIntegrationNon})
        rb->setChecked(false);
    for (auto *g : findChildren<QButtonGroup *>())
        g->setExclusive(true);
    rowCeb->hide();
    rowIntegration->hide();
    rowTypeIntegration->hide();
    dtCEB->setDate(Clock::Today().ToDate());
    dtIntegration->setDate(Clock::Today().ToDate());
    for (TDocumentPia &d : Documents) {
        d.Id = 0;
        d.Date = TDateTime();
        d.lblDate->hide();
        d.lnkActions->hide();
        d.imgPdf->hide();
        // The restricted view cannot add a document, so it gets no link even where none is stored.
        d.lnkAjouter->setVisible(!m_restreint);
    }
    for (QPlainTextEdit *m : findChildren<QPlainTextEdit *>())
        SuiviMemoAffiche(m, QString());
    for (const auto &[e, l] : m_tests) {
        // With the signal blocked, MetAJourTest is called directly; this refreshes the result text
        // even if the edit was already empty and no textChanged would come.
        const QSignalBlocker b(e);
        e->clear();
        MetAJourTest(e);
    }
    for (const auto &[c, e] : m_partenaires) {
        e->clear();
        // Keeps the next editingFinished from treating the cleared text as typed and saving it.
        e->setModified(false);
    }
    m_chargement = avant;
}

// Shows either the stored document, with its date and actions, or the link to add one. An Id of 0
// means no document.
void TFrmSuiviScolaire::AfficheDocument(TDocumentPia &d)
{
    const bool present = d.Id > 0;
    d.imgPdf->setVisible(present);
    d.lblDate->setVisible(present);
    d.lnkActions->setVisible(present);
    d.lnkAjouter->setVisible(!present && !m_restreint);
    d.lblDate->setText(present ? QStringLiteral("Dernière modification le ") + FormatDateFull(d.Date)
                               : QString());
}

// Empties the form, then fills it from the pupil's profile record if there is one; without a
// record the fields stay blank. m_chargement covers the whole method, because setting dates, the
// combo and the texts emits the same signals as typing.
void TFrmSuiviScolaire::LoadProfil()
{
    m_chargement = true;
    ClearProfil();
    for (TPanneauSuivi *p : Panneaux)
        p->SetDeplie(false);
    TInfoApprentissage *info = nullptr;
    if (m_eleve) {
        try {
            info = m_eleve->GetInfosApprentissage()->Premier();
        } catch (const Exception &e) {
            ShowError(e.Message());
        }
    }
    if (info) {
        // The flags have three states: 1 is yes, 2 is no, and any other value leaves both buttons
        // unchecked, as an unanswered question.
        rbCebOui->setChecked(info->FLG_CEB == 1);
        rbCebNon->setChecked(info->FLG_CEB == 2);
        if (info->FLG_CEB == 1) {
            rowCeb->show();
            dtCEB->setDate(info->DATE_CEB.ToDate());
        }
        rbIntegrationOui->setChecked(info->FLG_INTEGRATION == 1);
        rbIntegrationNon->setChecked(info->FLG_INTEGRATION == 2);
        // The date and the type matter for a yes answer. Otherwise their rows stay hidden and the
        // date keeps the current day set by ClearProfil.
        if (info->FLG_INTEGRATION == 1) {
            rowIntegration->show();
            rowTypeIntegration->show();
            dtIntegration->setDate(info->DATE_INTEGRATION.ToDate());
            cmbTypeIntegration->setCurrentIndex(info->TYPE_INTEGRATION);
        }
        // The same pairs of memo and column are listed in SaveProfil. A column missing here would
        // show as blank and be saved as blank at the next change.
        const std::pair<QPlainTextEdit *, const char *> memos[] = {
            {memBesoinSpecifique, "BESOINS_SPECIFIQUES"},
            {memPriseEnCharge, "PRISE_EN_CHARGE"},
            {memSituationFamiliale, "SITUATION_FAMILIALE"},
            {memNotes, "NOTES"},
            {memAmenagementMateriel, "AMENAGEMENT_MATERIEL"},
            {memAmenagementOrganisationel, "AMENAGEMENT_ORGANISAT"},
            {memAmenagementPedagogique, "AMENAGEMENT_PEDA"}};
        for (const auto &[m, c] : memos)
            SuiviMemoAffiche(m, info->Texte(QLatin1String(c)));
        for (const auto &[c, e] : m_partenaires)
            e->setText(info->Texte(c));
        const std::pair<QLineEdit *, const char *> tests[] = {
            {edFluidite, "FLUDITE_LECTURE"},
            {edComprehensionSensGlobal, "COMPRE_SENS_GLOBAL"},
            {edComprehensionExplicite, "COMPRE_EXPLICITE"},
            {edComprehensionImplicite, "COMPRE_IMPLICITE"},
            {edQuestionFermee, "QUESTION_FERME"},
            {edQuestionBreve, "QUESTION_OUVERTE_BREVE"},
            {edQuestionDeveloppee, "QUESTION_OUVERTE_DEVEL"}};
        // setText() emits textChanged, so each score also passes through MetAJourTest, which
        // writes its result and empties a value that is not valid.
        for (const auto &[e, c] : tests)
            e->setText(info->Texte(QLatin1String(c)));
        for (TDocumentPia &d : Documents) {
            d.Id = info->DocumentId(d.Kind);
            d.Date = info->DateDocument(d.Kind);
            AfficheDocument(d);
        }
        // Unfold what holds something.
        for (TPanneauSuivi *p : Panneaux) {
            // A panel with a memo opens when the memo holds more than blanks. Panels without one
            // stay folded unless a rule below opens them.
            if (auto *m = p->findChild<QPlainTextEdit *>())
                p->SetDeplie(!m->toPlainText().trimmed().isEmpty());
        }
        // Kinds 3 and 4 have foldable panels, which open when a document is stored.
        for (int k : {2, 3})
            Documents[k].Panneau->SetDeplie(Documents[k].Id > 0);
        // A partner's panel opens on one decisive field: the name for the three medical partners,
        // the address for AVIQ and PHARE. A filled PHARE_ADRESSE opens its panel, while
        // PHARE_DENOMINATION by itself does not. The edit's parent is the panel's body, and the
        // body's parent is the panel.
        for (const auto &[c, e] : m_partenaires) {
            const bool denomination = c.endsWith(QLatin1String("_DENOMINATION")) &&
                                      !c.startsWith(QLatin1String("AVIQ")) &&
                                      !c.startsWith(QLatin1String("PHARE"));
            const bool adresse =
                c.endsWith(QLatin1String("_ADRESSE")) &&
                (c.startsWith(QLatin1String("AVIQ")) || c.startsWith(QLatin1String("PHARE")));
            if ((denomination || adresse) && !e->text().trimmed().isEmpty())
                if (auto *p = qobject_cast<TPanneauSuivi *>(e->parentWidget()->parentWidget()))
                    p->SetDeplie(true);
        }
        // Locks the fields for reading. SaveProfil refuses a restricted session on its own, so
        // this does not have to be what prevents writing.
        if (m_restreint) {
            panGeneral->setEnabled(false);
            for (QPlainTextEdit *m : {memBesoinSpecifique, memPriseEnCharge, memAmenagementMateriel,
                                      memAmenagementOrganisationel, memAmenagementPedagogique, memNotes})
                m->setReadOnly(true);
            for (const auto &[e, l] : m_tests)
                e->setReadOnly(true);
        }
    }
    m_chargement = false;
}

// Writes the whole profile from the screen into the pupil's record and stores it, whichever field
// changed. Since all values come from the widgets, the form must have been filled by LoadProfil
// for this same pupil before.
void TFrmSuiviScolaire::SaveProfil()
{
    // Signals emitted while LoadProfil fills the fields end here; without this test a half-filled
    // form would overwrite the record.
    if (!m_eleve || m_restreint || m_chargement)
        return;
    TInfosApprentissage *infos = nullptr;
    try {
        infos = m_eleve->GetInfosApprentissage();
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    TInfoApprentissage *info = infos->Premier();
    // The first change for a pupil without a record creates one. Add further down receives it, and
    // is called for an existing record as well.
    const bool nouveau = !info;
    if (nouveau)
        info = new TInfoApprentissage;
    info->ELEVE_ID = m_eleve->ELEVE_ID;
    // Turns the two buttons and the date into the flag and date to store; LoadProfil reads the
    // same flag values back.
    const TReponseApprentissage ceb = ReponseApprentissage(rbCebOui->isChecked(), rbCebNon->isChecked(),
                                                           TDateTime::FromDate(dtCEB->date()));
    info->FLG_CEB = ceb.Flag;
    info->DATE_CEB = ceb.Date;
    const TReponseApprentissage integration =
        ReponseApprentissage(rbIntegrationOui->isChecked(), rbIntegrationNon->isChecked(),
                             TDateTime::FromDate(dtIntegration->date()));
    info->FLG_INTEGRATION = integration.Flag;
    info->DATE_INTEGRATION = integration.Date;
    // The type is kept for a yes answer and is 0 otherwise. qMax covers a combo without a
    // selection: its index -1 is stored as 0.
    info->TYPE_INTEGRATION = integration.Flag == 1 ? qMax(0, cmbTypeIntegration->currentIndex()) : 0;
    const std::pair<QPlainTextEdit *, const char *> memos[] = {
        {memBesoinSpecifique, "BESOINS_SPECIFIQUES"},
        {memPriseEnCharge, "PRISE_EN_CHARGE"},
        {memSituationFamiliale, "SITUATION_FAMILIALE"},
        {memNotes, "NOTES"},
        {memAmenagementMateriel, "AMENAGEMENT_MATERIEL"},
        {memAmenagementOrganisationel, "AMENAGEMENT_ORGANISAT"},
        {memAmenagementPedagogique, "AMENAGEMENT_PEDA"}};
    // Each memo goes through SuiviMemoStocke to restore the CR LF pairs of the record.
    for (const auto &[m, c] : memos)
        info->SetTexte(QLatin1String(c), SuiviMemoStocke(m));
    const std::pair<QLineEdit *, const char *> tests[] = {{edFluidite, "FLUDITE_LECTURE"},
                                                          {edComprehensionSensGlobal, "COMPRE_SENS_GLOBAL"},
                                                          {edComprehensionExplicite, "COMPRE_EXPLICITE"},
                                                          {edComprehensionImplicite, "COMPRE_IMPLICITE"},
                                                          {edQuestionFermee, "QUESTION_FERME"},
                                                          {edQuestionBreve, "QUESTION_OUVERTE_BREVE"},
                                                          {edQuestionDeveloppee, "QUESTION_OUVERTE_DEVEL"}};
    for (const auto &[e, c] : tests)
        info->SetTexte(QLatin1String(c), e->text());
    for (const auto &[c, e] : m_partenaires)
        info->SetTexte(c, e->text());
    // Documents without a file are written with Id 0, which is how SupprimePdf removes its
    // reference from the record.
    for (const TDocumentPia &d : Documents)
        info->SetDocument(d.Kind, d.Id, d.Date);
    infos->Add(info);
    try {
        infos->Save();
    } catch (const Exception &e) {
        // Another workstation's change wins: the record is read again.
        ShowError(e.Message());
        // Releasing the record first makes LoadProfil ask for it again, so the screen shows the
        // stored values and the changes just typed are given up.
        m_eleve->ReleaseInfosApprentissage();
        LoadProfil();
        return;
    }
    // The school's learning lists were built from earlier values, so they are dropped after a
    // successful save.
    if (m_ecole)
        m_ecole->ReleaseListesApprentissage();
    MarqueArbre(*info);
}

// Updates the state image in the main window's tree. It marks the tree's current item and does not
// search for the pupil, so it counts on that item being m_eleve. Outside the main window, or with
// no current item, it does nothing.
void TFrmSuiviScolaire::MarqueArbre(const TInfoApprentissage &info)
{
    auto *main = qobject_cast<TFrmMain *>(window());
    if (!main || !main->tvArbreItm->currentItem())
        return;
    SetImageEtat(main->tvArbreItm->currentItem(), ImageEtatApprentissage(info, m_eleve->IsDateLibre()));
}

// Evaluates a score for the test named in the edit's property and shows the verdict in its colour
// beside it.
void TFrmSuiviScolaire::MetAJourTest(QLineEdit *edit)
{
    QLabel *l = ResultatTest(edit);
    if (!l)
        return;
    const TResultatTest r =
        ::ResultatTest(static_cast<TTestLecture>(edit->property("test").toInt()), edit->text());
    l->setText(r.Texte);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, r.Couleur);
    l->setPalette(p);
    // A refused score is removed with signals blocked. Otherwise the empty text would run this
    // method again and replace the message about the refused value.
    if (!r.Valide && !edit->text().isEmpty()) {
        const QSignalBlocker b(edit);
        edit->clear();
    }
}

// Saves memos and test scores when they lose the focus, lets the Delete key take back a yes/no
// answer, and opens a PDF when its image is clicked. Focus events are passed on after the save,
// since the widgets need them themselves; the key and the click are consumed.
bool TFrmSuiviScolaire::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        if (auto *m = qobject_cast<QPlainTextEdit *>(watched)) {
            if (m->document()->isModified()) {
                // Cleared before saving, so that a second focus loss, for instance through an
                // error box, does not save again.
                m->document()->setModified(false);
                SaveProfil();
            }
        } else if (auto *e = qobject_cast<QLineEdit *>(watched); e && ResultatTest(e)) {
            SaveProfil();
        }
    } else if (event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        if (auto *rb = qobject_cast<QRadioButton *>(watched); rb && rb->isChecked()) {
            // The checked button of an exclusive group cannot be unchecked, so the group is opened
            // for a moment. Afterwards neither button is checked, which is the unanswered state.
            rb->group()->setExclusive(false);
            rb->setChecked(false);
            rb->group()->setExclusive(true);
            // No clicked signal comes from setChecked(), so the rows that belong to the answer are
            // hidden here.
            if (rb == rbCebOui || rb == rbCebNon) {
                rowCeb->hide();
            } else {
                rowIntegration->hide();
                rowTypeIntegration->hide();
            }
            SaveProfil();
            return true;
        }
    } else if (event->type() == QEvent::MouseButtonRelease) {
        for (const TDocumentPia &d : Documents)
            if (watched == d.imgPdf) {
                VisualisePdf(d.Kind);
                return true;
            }
    }
    return QWidget::eventFilter(watched, event);
}

// Stores a chosen file as the pupil's document of this kind, for both the add link and the menu's
// Modifier. The file is stored first, because the profile record needs the Id that this returns.
void TFrmSuiviScolaire::StockePdf(int kind)
{
    if (!m_eleve || kind < 1 || kind > 4)
        return;
    const QString fichier = ChoixFichierPdf()
                                ? ChoixFichierPdf()(this)
                                : QFileDialog::getOpenFileName(this, QString(), QString(),
                                                               QStringLiteral("Document PDF (*.pdf)"));
    if (fichier.isEmpty())
        return;
    int id = 0;
    try {
        id = DataModule1->StorePiaDocument(m_eleve->ELEVE_ID, kind, fichier);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    // An exception leaves id at 0, so the user sees its own message and then this general one.
    // Neither the screen nor the record is changed.
    if (id <= 0) {
        ShowError(QStringLiteral("Une erreur s'est produite pendant l'enregistrement de votre document"));
        return;
    }
    TDocumentPia &d = Documents[kind - 1];
    d.Id = id;
    d.Date = Clock::Today();
    AfficheDocument(d);
    // Writes the new Id and date into the profile record; without it the stored file would not be
    // linked to the pupil's profile.
    SaveProfil();
}

// Extracts the stored document to a file and opens it. Without a profile record, or when no path
// comes back, nothing opens and no message is shown.
void TFrmSuiviScolaire::VisualisePdf(int kind)
{
    if (!m_eleve || kind < 1 || kind > 4)
        return;
    try {
        if (!m_eleve->GetInfosApprentissage()->Premier())
            return;
        const QString chemin = DataModule1->ExtractPiaDocument(Documents[kind - 1].Id);
        if (chemin.isEmpty())
            return;
        if (OuvreurPdf())
            OuvreurPdf()(chemin);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(chemin));
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

// Deletes the stored document and then its reference in the profile. The question is the last part
// of the condition, so it is asked for a valid kind and a selected pupil.
void TFrmSuiviScolaire::SupprimePdf(int kind)
{
    if (!m_eleve || kind < 1 || kind > 4 || !AskWarning(QuestionSuppressionPia(kind)))
        return;
    TDocumentPia &d = Documents[kind - 1];
    try {
        // If this throws, the Id on screen and in the record stays as it was, so the document can
        // still be opened or the deletion tried again.
        DataModule1->DeletePiaDocument(d.Id);
    } catch (const Exception &e) {
        ShowError(e.Message());
        return;
    }
    d.Id = 0;
    d.Date = TDateTime();
    AfficheDocument(d);
    SaveProfil();
}

// Adds the disorders chosen in a dialog to the special-needs memo.
void TFrmSuiviScolaire::ChoisitTroubles()
{
    TFrmAjoutTrouble dialogue(this);
    if (ShowModal(dialogue) != QDialog::Accepted)
        return;
    // AjouteTroubles works on the stored form with CR LF, so the text is converted on the way in
    // and back for display. The memo is left unmodified by this, so focus loss would not save it
    // and the explicit SaveProfil is needed.
    SuiviMemoAffiche(memBesoinSpecifique,
                     AjouteTroubles(SuiviMemoStocke(memBesoinSpecifique), dialogue.Troubles()));
    SaveProfil();
    // Opens the panel around the memo so that the added text can be seen. It follows the save
    // because a failed save reloads the profile, and LoadProfil folds the panels.
    for (TPanneauSuivi *p : Panneaux)
        if (p->isAncestorOf(memBesoinSpecifique))
            p->SetDeplie(true);
}

// Copies the PMS centre's details from the settings into the psychomedical partner, replacing the
// name and address fields and leaving the others alone.
void TFrmSuiviScolaire::InsereCoordonneesPms()
{
    if (GlobalParams.PMS_NOM.trimmed().isEmpty()) {
        ShowMessage(QStringLiteral("Aucune coordonnée du PMS n'est définie dans les paramètres."));
        return;
    }
    // The four edits exist because CreeProfil builds these columns for PSYCHOMEDICAL, so the
    // results are used without a null test. setText() does not mark an edit as modified, hence the
    // SaveProfil at the end.
    EditPartenaire(QStringLiteral("PSYCHOMEDICAL_DENOMINATION"))->setText(GlobalParams.PMS_NOM);
    EditPartenaire(QStringLiteral("PSYCHOMEDICAL_ADRESSE"))->setText(GlobalParams.PMS_ADRESS);
    EditPartenaire(QStringLiteral("PSYCHOMEDICAL_CODE_POSTAL"))->setText(GlobalParams.PMS_CP);
    EditPartenaire(QStringLiteral("PSYCHOMEDICAL_LOCALITE"))->setText(GlobalParams.PMS_LOCALI);
    SaveProfil();
}

// ---------------------------------------------------------------- command

namespace {
// Identifies this form to DockModuleForm.
constexpr int kTagSuiviScolaire = 0;

// Docks the form and hands it the main window's current pupil, school and user.
void DockeSuiviScolaire(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmSuiviScolaire(parent); },
                             kTagSuiviScolaire))
        return;
    auto *form = qobject_cast<TFrmSuiviScolaire *>(main.DockedForm());
    if (!form)
        return;
    // The teachers' session, without the "&Eleves" menu, sees the profile only.
    const bool restreint = !main.mnuEleves->menuAction()->isVisible();
    // Init has to come before show(): the first showing posts the message that runs Setup and
    // LoadProfil with these values. The selection is replayed last, once the form is docked and
    // initialised.
    form->Init(main.EleveSelectionne(), main.Ecole(), restreint, main.CodeUtilisateur());
    form->show();
    main.ReplaySelection();
}
} // namespace

void InstallSuiviScolaireCommand()
{
    TModuleCommand c;
    c.Module = int(ModulesDroits.indexOf(QStringLiteral("Discipline")));
    c.ObjectName = QStringLiteral("btnSuiviScolaire");
    c.Caption = QStringLiteral("Afficher le suivi scolaire");
    // The lambda captures nothing; the main window it works on is passed in each time the command
    // runs.
    c.Action = [](TFrmMain &main) { DockeSuiviScolaire(main); };
    RegisterModuleCommand(std::move(c));
}
