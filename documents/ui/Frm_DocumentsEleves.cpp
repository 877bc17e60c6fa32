/*
 * Shows the Word document models in one tree widget, either as a flat list or as folders by
 * family, with an icon view over the same items. The constructor collects the models to show once,
 * in m_affiches; m_vueFamille and m_familleAffichee then decide which of them ConstruitListe and
 * ConstruitDossiers put on screen. Opening a model selects it and sends a print offer to the
 * windows; the user's choice comes back as an event through customEvent, and Imprime hands the
 * selected model and the pupils to the Word merge. Window messages also keep m_eleve, the current
 * pupil, which the offer and the SMS refresh use. That refresh asks the relay for a state file,
 * downloads it, reads it and records the states, with its progress in one shared state window.
 */
#include "documents/ui/Frm_DocumentsEleves.h"

#include "core/ConstantLists.h"
#include "core/Database.h"
#include "core/GlobalRecords.h"
#include "core/HttpCalls.h"
#include "core/base/Folders.h"
#include "core/base/Messages.h"
#include "documents/Class_ModelesDocuments.h"
#include "documents/SmsRoutes.h"
#include "documents/ui/PrintWindows.h"
#include "documents/ui/Wiz_Print.h"
#include "documents/ui/WordMergeRun.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/TDatabase.h"
#include "platform/TQuery.h"
#include "shell/Frm_Main.h"
#include "shell/Frm_State.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A model's row carries its pointer under the first role and a folder carries its family number
// under the second. ModeleDe and FamilleDe tell the two kinds of row apart by whether the first
// role holds a value.
constexpr int kDocElevesRoleModele = Qt::UserRole;
constexpr int kDocElevesRoleFamille = Qt::UserRole + 1;
// The list's images.
constexpr int kDocElevesImageModele = 0;
constexpr int kDocElevesImageDossier = 1;

// A page with a folded corner and a few lines of text.
QIcon DocElevesIconeModele()
{
    QPixmap image(32, 32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath page;
    page.moveTo(6, 2);
    page.lineTo(20, 2);
    page.lineTo(27, 9);
    page.lineTo(27, 30);
    page.lineTo(6, 30);
    page.closeSubpath();
    p.setPen(QPen(QColor(40, 70, 140), 1.2));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setBrush(QColor(200, 214, 240));
    p.drawPolygon(QPolygonF({QPointF(20, 2), QPointF(20, 9), QPointF(27, 9)}));
    p.setPen(QPen(QColor(43, 87, 154), 1.6));
    // Draws four lines, at y = 13, 17, 21 and 25. The last one stops at x = 18 instead of 24, like
    // the end of a paragraph.
    for (int y = 13; y <= 26; y += 4)
        p.drawLine(QPointF(9, y), QPointF(y == 25 ? 18 : 24, y));
    return QIcon(image);
}

// A yellow folder with its tab.
QIcon DocElevesIconeDossier()
{
    QPixmap image(32, 32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(160, 120, 20), 1.2));
    p.setBrush(QColor(230, 180, 60));
    // The tab spans y = 6 to 12 and the body starts at y = 9, so the tab must be drawn first for
    // the body to cover its lower edge.
    p.drawRoundedRect(QRectF(2, 6, 13, 6), 1.5, 1.5);
    p.setBrush(QColor(250, 210, 90));
    p.drawRoundedRect(QRectF(2, 9, 28, 19), 2, 2);
    return QIcon(image);
}

// Made at each use: a static icon would outlive the application.
QIcon DocElevesImage(int index)
{
    return index == kDocElevesImageDossier ? DocElevesIconeDossier() : DocElevesIconeModele();
}

QString DocElevesLibelleFamille(int famille)
{
    // Only the folder titles go through here, to name family 0; the category column of
    // ConstruitListe calls FamilleDocumentLabel directly.
    return famille == 0 ? QStringLiteral("Non classés") : FamilleDocumentLabel(famille);
}

// Larger character codes first, compared one by one.
bool DocElevesAvantDecroissant(const QString &a, const QString &b)
{
    // By code, "é" (233) comes before "z" (122), and "z" before "Z" (90). The ascending order
    // follows the locale instead, so one order is not simply the other reversed.
    return QString::compare(a, b, Qt::CaseSensitive) > 0;
}

bool DocElevesAvantCroissant(const QString &a, const QString &b)
{
    return QString::localeAwareCompare(a, b) < 0;
}

QPointer<TFrmState> &DocElevesEtatSms()
{
    // The state window deletes itself when the user closes it. The QPointer then turns null by
    // itself, so no caller is left holding a dead window.
    static QPointer<TFrmState> etat;
    return etat;
}

const QString kDocElevesTitreEtat = QStringLiteral("Mise à jour des statuts de SMS");

// Frees the state window however the refresh ends.
struct DocElevesFinEtat
{
    // Deleting null does nothing, so this also suits a refresh whose window was already closed by
    // the user or by a last call to ShowSmsStatus.
    ~DocElevesFinEtat() { delete DocElevesEtatSms().data(); }
};

} // namespace

// ---- the SMS delivery states

void ShowSmsStatus(const QString &text1, const QString &text2, int position, int maximum)
{
    QPointer<TFrmState> &etat = DocElevesEtatSms();
    // Reaching the maximum ends the display: (0, 2) shows the window, (2, 2) frees it. An empty
    // job, 0 of 0, ends here too and never opens one.
    if (position >= maximum) {
        delete etat.data();
        return;
    }
    // Made on the first call, and made again if the user closed the window while the work was
    // still going on.
    if (!etat) {
        etat = new TFrmState(TFrmMain::Instance());
        etat->setAttribute(Qt::WA_DeleteOnClose);
        etat->show();
    }
    etat->SetMessages(text1, text2);
    etat->SetProgress(position, maximum);
}

// Null while no progress is on show.
QWidget *SmsStatusWindow()
{
    return DocElevesEtatSms().data();
}

// ---- the window

TFrmDocumentsEleves::TFrmDocumentsEleves(QWidget *parent)
    : QWidget(parent), lblTitre(new QLabel(QStringLiteral("Gestion des documents types Word"), this)),
      lstDocuments(new QTreeWidget(this)), lstIcones(new QListView(this)),
      SpeedButton2(new QToolButton(this)), SpeedButton4(new QToolButton(this)),
      btnDossier(new QToolButton(this)), btnRemonte(new QToolButton(this)),
      btnRefresh(new QPushButton(QStringLiteral("Actualiser la liste"), this)),
      SpeedButton1(new QToolButton(this)), PanLegende(new QFrame(this)), SpeedButton5(new QToolButton(this)),
      m_fusion(std::make_unique<TWordMergeRun>(this)), m_modeles(std::make_unique<TModelesDocuments>())
{
    setObjectName(QStringLiteral("FrmDocumentsEleves"));
    setWindowTitle(QStringLiteral("Gestion des documents types Word"));
    // Docked in the main window: no border or caption of its own.
    setWindowFlag(Qt::FramelessWindowHint);
    lblTitre->setObjectName(QStringLiteral("lblTitre"));
    QFont titre = lblTitre->font();
    titre.setBold(true);
    titre.setPointSize(titre.pointSize() + 4);
    lblTitre->setFont(titre);

    // One table gives the buttons their object name and a text that serves as both caption and
    // tooltip.
    const struct
    {
        QToolButton *bouton;
        const char *nom;
        const char *texte;
    } boutons[] = {
        {SpeedButton2, "SpeedButton2", "Affichage par icônes"},
        {SpeedButton4, "SpeedButton4", "Affichage par détail"},
        {btnDossier, "btnDossier", "Affichage par famille"},
        {btnRemonte, "btnRemonte", "Dossier parent"},
        {SpeedButton1, "SpeedButton1", "Légende"},
        {SpeedButton5, "SpeedButton5", "Cacher les informations élèves"},
    };
    for (const auto &b : boutons) {
        b.bouton->setObjectName(QLatin1String(b.nom));
        b.bouton->setText(QString::fromUtf8(b.texte));
        b.bouton->setToolTip(QString::fromUtf8(b.texte));
    }
    SpeedButton2->setCheckable(true);
    SpeedButton4->setCheckable(true);
    // Auto-exclusive buttons with the same parent form one group, so checking one view unchecks
    // the other. btnDossier is left out of it because grouping by family combines with either
    // view.
    SpeedButton2->setAutoExclusive(true);
    SpeedButton4->setAutoExclusive(true);
    SpeedButton4->setChecked(true);
    btnDossier->setCheckable(true);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));

    lstDocuments->setObjectName(QStringLiteral("lstDocuments"));
    lstDocuments->setColumnCount(2);
    lstDocuments->setHeaderLabels({QStringLiteral("Libellé du Document"), QStringLiteral("Catégorie")});
    lstDocuments->setColumnWidth(0, 400);
    lstDocuments->setColumnWidth(1, 108);
    // Folders are not expanded in place: opening one replaces the content of the list, so there
    // are no branches to draw.
    lstDocuments->setRootIsDecorated(false);
    lstDocuments->setSelectionMode(QAbstractItemView::SingleSelection);
    lstDocuments->header()->setSectionsClickable(true);
    // TriColonne sorts by hand on a header click. The widget's own sorting stays off, so it has no
    // indicator to show.
    lstDocuments->header()->setSortIndicatorShown(false);
    // The icon view shows the same items and shares their selection.
    lstIcones->setObjectName(QStringLiteral("lstIcones"));
    lstIcones->setViewMode(QListView::IconMode);
    lstIcones->setResizeMode(QListView::Adjust);
    lstIcones->setMovement(QListView::Static);
    lstIcones->setIconSize(QSize(32, 32));
    lstIcones->setGridSize(QSize(120, 72));
    lstIcones->setWordWrap(true);
    // The model must be set first: setModel gives the view a selection model of its own, which the
    // next line replaces with the tree's. Thanks to that sharing, ModeleSelectionne only needs to
    // ask the tree, whichever view is visible.
    lstIcones->setModel(lstDocuments->model());
    lstIcones->setSelectionModel(lstDocuments->selectionModel());
    lstIcones->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstIcones->hide();

    // The window holds models and folders, no pupil's document log: the
    // command forgets the list's selection, so that nothing is printed by
    // mistake.
    auto *effacer = new QAction(QStringLiteral("&Effacer la sélection"), this);
    effacer->setObjectName(QStringLiteral("Effacerlaslection1"));
    connect(effacer, &QAction::triggered, this, [this] { lstDocuments->clearSelection(); });
    for (QAbstractItemView *vue :
         {static_cast<QAbstractItemView *>(lstDocuments), static_cast<QAbstractItemView *>(lstIcones)}) {
        // With this policy Qt builds the context menu from the widget's actions, so one action
        // serves both views.
        vue->setContextMenuPolicy(Qt::ActionsContextMenu);
        vue->addAction(effacer);
    }

    // The legend of the pupils' document logs, whose SMS states the refresh
    // brings up to date.
    PanLegende->setObjectName(QStringLiteral("PanLegende"));
    auto *legende = new QVBoxLayout(PanLegende);
    for (const char *texte : {"Courrier envoyé", "E-mail envoyé", "SMS reçu par le destinataire",
                              "SMS en cours d'envoi", "SMS non reçu"})
        legende->addWidget(new QLabel(QString::fromUtf8(texte), PanLegende));
    // Adding the button to this layout moves it into the panel, so it appears and disappears with
    // the legend it closes.
    legende->addWidget(SpeedButton5);
    PanLegende->hide();

    auto *barre = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(SpeedButton2), static_cast<QWidget *>(SpeedButton4),
                       static_cast<QWidget *>(btnDossier), static_cast<QWidget *>(btnRemonte)})
        barre->addWidget(w);
    barre->addStretch();
    barre->addWidget(btnRefresh);
    barre->addWidget(SpeedButton1);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblTitre);
    layout->addLayout(barre);
    layout->addWidget(lstDocuments, 1);
    layout->addWidget(lstIcones, 1);
    layout->addWidget(PanLegende);

    connect(lstDocuments->header(), &QHeaderView::sectionClicked, this, &TFrmDocumentsEleves::TriColonne);
    connect(lstDocuments, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { OuvreElement(item); });
    connect(lstIcones, &QListView::doubleClicked, this,
            [this](const QModelIndex &index) { OuvreElement(lstDocuments->itemFromIndex(index)); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] {
        lstDocuments->hide();
        lstIcones->show();
    });
    connect(SpeedButton4, &QToolButton::clicked, this, [this] {
        lstIcones->hide();
        lstDocuments->show();
    });
    // This listens to toggled and not clicked because the constructor also checks the button by
    // code, which emits no click. The connection has to be in place before that happens, or the
    // folders would not be built.
    connect(btnDossier, &QToolButton::toggled, this, &TFrmDocumentsEleves::BasculeVueFamille);
    connect(btnRemonte, &QToolButton::clicked, this, [this] {
        if (m_vueFamille)
            ConstruitDossiers();
    });
    connect(btnRefresh, &QPushButton::clicked, this, &TFrmDocumentsEleves::ActualiseStatutsSms);
    connect(SpeedButton1, &QToolButton::clicked, PanLegende, &QWidget::show);
    connect(SpeedButton5, &QToolButton::clicked, PanLegende, &QWidget::hide);

    // The refresh and its legend serve the SMS relay's route only.
    const bool relais = GlobalParams.SMS_SENDER == 3;
    btnRefresh->setVisible(relais);
    SpeedButton1->setVisible(relais);

    // Labels and pointers are gathered once; the views are rebuilt from them without asking
    // m_modeles again. The pointers come from m_modeles, so it has to be kept as long as they are
    // in use.
    for (int i = 0; i < m_modeles->Count(); ++i)
        if (TModeleDocument *m = m_modeles->GetItem(i); m && FamilleListee(m->Famille))
            m_affiches.append({m->Libelle, m});
    // Fifteen models still open as a flat list; the sixteenth makes the window start on the
    // folders.
    if (m_affiches.size() > 15) {
        // Checking the button builds the folders.
        btnDossier->setChecked(true);
    } else {
        btnRemonte->setEnabled(false);
        ConstruitListe();
    }
}

TFrmDocumentsEleves::~TFrmDocumentsEleves() = default;

void TFrmDocumentsEleves::SetEcole(TEcole *ecole)
{
    // The remembered pupil goes with the previous year, so it is dropped when the year really
    // changes. The test must come before the new year is stored; setting the same year again keeps
    // the pupil.
    if (ecole != m_fusion->Ecole())
        m_eleve = nullptr;
    m_fusion->SetEcole(ecole);
}

TEcole *TFrmDocumentsEleves::Ecole() const
{
    return m_fusion->Ecole();
}

bool TFrmDocumentsEleves::GenerateWordDocument(TModeleDocument *model, const QStringList &pupilIds,
                                               bool showProgress, bool openInWord,
                                               const QStringList *extraValues)
{
    return m_fusion->GenerateWordDocument(model, pupilIds, showProgress, openInWord, extraValues);
}

bool TFrmDocumentsEleves::GenerateForPupil(TModeleDocument *model, TEleve *pupil, const QStringList &values,
                                           bool openInWord)
{
    return m_fusion->GenerateForPupil(model, pupil, values, openInWord);
}

bool TFrmDocumentsEleves::FamilleListee(int famille)
{
    // The constructor filters with this test, so models of these five families appear neither in
    // the list nor as a folder.
    return famille != kFamilleContratStage && famille != kFamilleRuptureStage &&
           famille != kFamilleDiscipline && famille != kFamilleAbsence && famille != kFamilleSignaletique;
}

TModeleDocument *TFrmDocumentsEleves::ModeleDe(const QTreeWidgetItem *item)
{
    // A folder has nothing under this role; its empty value converts to 0 and so to a null
    // pointer. Callers therefore read null as "a folder or no item".
    return item ? reinterpret_cast<TModeleDocument *>(item->data(0, kDocElevesRoleModele).value<quintptr>())
                : nullptr;
}

int TFrmDocumentsEleves::FamilleDe(const QTreeWidgetItem *item)
{
    // Gives -1 for no item and for a model's row. Zero is a real answer, the family of the
    // unclassified models, so callers must not take it for "none".
    return item && !ModeleDe(item) ? item->data(0, kDocElevesRoleFamille).toInt() : -1;
}

TModeleDocument *TFrmDocumentsEleves::ModeleSelectionne() const
{
    const QList<QTreeWidgetItem *> choisis = lstDocuments->selectedItems();
    // Null when nothing is selected and also when the selected row is a folder. The list allows a
    // single selection, so the first item is enough.
    return choisis.isEmpty() ? nullptr : ModeleDe(choisis.constFirst());
}

void TFrmDocumentsEleves::ConstruitListe()
{
    // Clearing destroys the existing items, so an item pointer obtained earlier must not be used
    // after this call. Rows come back in the order of m_affiches, whatever sort was on screen.
    lstDocuments->clear();
    for (const auto &[titre, modele] : m_affiches) {
        // In the family view only the open folder's models pass, so m_familleAffichee must be set
        // before the call. In the flat view the filter is off.
        if (m_vueFamille && modele->Famille != m_familleAffichee)
            continue;
        auto *item = new QTreeWidgetItem(lstDocuments, {titre, FamilleDocumentLabel(modele->Famille)});
        item->setIcon(0, DocElevesImage(kDocElevesImageModele));
        item->setData(0, kDocElevesRoleModele, QVariant::fromValue(reinterpret_cast<quintptr>(modele)));
    }
}

void TFrmDocumentsEleves::ConstruitDossiers()
{
    lstDocuments->clear();
    // -1 means that no folder is open; TriColonne relies on it to know that the rows are folders.
    m_familleAffichee = -1;
    QList<int> familles;
    // Folders are made from the models on show, so a family without any gets no folder.
    for (const auto &affiche : m_affiches)
        if (!familles.contains(affiche.second->Famille))
            familles << affiche.second->Famille;
    QList<QTreeWidgetItem *> dossiers;
    for (int famille : familles) {
        // Made without a parent so that the folders can be sorted first; the tree takes ownership
        // when they are added below.
        auto *item = new QTreeWidgetItem({DocElevesLibelleFamille(famille)});
        item->setIcon(0, DocElevesImage(kDocElevesImageDossier));
        item->setData(0, kDocElevesRoleFamille, famille);
        dossiers << item;
    }
    std::stable_sort(dossiers.begin(), dossiers.end(),
                     [](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
                         return DocElevesAvantCroissant(a->text(0), b->text(0));
                     });
    lstDocuments->addTopLevelItems(dossiers);
}

void TFrmDocumentsEleves::BasculeVueFamille(bool parFamille)
{
    // Set before any rebuild, because ConstruitListe reads it to choose between the whole list and
    // one family.
    m_vueFamille = parFamille;
    btnRemonte->setEnabled(parFamille);
    if (parFamille) {
        ConstruitDossiers();
    } else {
        m_familleAffichee = -1;
        ConstruitListe();
    }
}

void TFrmDocumentsEleves::TriColonne(int colonne)
{
    if (colonne < 0 || colonne > 1)
        return;
    const bool dossiers = m_vueFamille && m_familleAffichee < 0;
    // The folders have no second column.
    if (colonne == 1 && dossiers)
        return;
    // A click reverses the direction last used on that column, and the other column keeps its own.
    // The direction outlives a rebuild of the list, although the order of the rows does not.
    const bool decroissant = !m_triDecroissant[colonne];
    m_triDecroissant[colonne] = decroissant;
    QList<QTreeWidgetItem *> items;
    // Taking an item out does not delete it, so its icon, model pointer and family number survive
    // the sort.
    while (lstDocuments->topLevelItemCount() > 0)
        items << lstDocuments->takeTopLevelItem(0);
    // Stability lets two sorts combine: after sorting by title and then by category, the titles
    // stay in order within a category.
    std::stable_sort(items.begin(), items.end(),
                     [colonne, decroissant](const QTreeWidgetItem *a, const QTreeWidgetItem *b) {
                         return decroissant ? DocElevesAvantDecroissant(a->text(colonne), b->text(colonne))
                                            : DocElevesAvantCroissant(a->text(colonne), b->text(colonne));
                     });
    lstDocuments->addTopLevelItems(items);
}

void TFrmDocumentsEleves::OuvreElement(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The family must be read before ConstruitListe runs, since the rebuild deletes the item;
    // hence the immediate return.
    if (!ModeleDe(item)) {
        m_familleAffichee = FamilleDe(item);
        ConstruitListe();
        return;
    }
    // Makes the opened item the only selection, because OffreImpression and later Imprime find the
    // model through the selection and not through an argument.
    lstDocuments->clearSelection();
    item->setSelected(true);
    lstDocuments->setCurrentItem(item);
    // The wizard is given the year, and whether to show the pupils who have left, before the offer
    // goes out.
    if (TWizPrint *wizard = WizPrint()) {
        wizard->SetEcole(Ecole());
        if (TFrmMain *main = TFrmMain::Instance())
            wizard->SetAfficherSortis(main->mnuEleveSortis->isChecked());
    }
    OffreImpression();
}

void TFrmDocumentsEleves::OffreImpression()
{
    // Also reached from the MSG_IMPRESSION message, when nothing or only a folder may be selected.
    if (!ModeleSelectionne()) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un document à imprimer."));
        return;
    }
    TPrintOfferMessage offre;
    offre.ChooseClasses = true;
    // Zero stands for no current pupil. The answer arrives later as a TPrintChoiceMessage in
    // customEvent.
    offre.SelectedId = m_eleve ? m_eleve->ELEVE_ID : 0;
    offre.Sender = this;
    SendToAllWindows(offre);
}

void TFrmDocumentsEleves::Imprime(const TPrintChoiceMessage &choix)
{
    // The selection is read again, as it may have been cleared or changed between the offer and
    // the choice.
    TModeleDocument *modele = ModeleSelectionne();
    if (!modele) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un document."));
        return;
    }
    // Chosen classes take the place of the pupils chosen one by one.
    const QStringList ids = choix.Selection.isEmpty() ? choix.Students : choix.ClassStudents;
    GenerateWordDocument(modele, ids, true, true);
}

void TFrmDocumentsEleves::ActualiseStatutsSms()
{
    // The button is hidden for other senders; the same condition is tested here so that the method
    // holds by itself.
    if (GlobalParams.SMS_SENDER != 3)
        return;
    if (!m_eleve) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un élève"));
        return;
    }
    const QString compte = GlobalParams.SMS_CPTCLI;
    const QString adresse = AdressePasserelleSms("PasserelleSmsExtraPro", "");
    if (adresse.isEmpty()) {
        ShowError(QStringLiteral("L'adresse du serveur SMS n'est pas configurée (paramètre "
                                 "Deploiement/PasserelleSmsExtraPro)."));
        return;
    }
    // The states change the pupils' logs: only a verified server is believed.
    if (!adresse.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        ShowError(QStringLiteral("Le serveur SMS doit être joint en HTTPS (paramètre "
                                 "Deploiement/PasserelleSmsExtraPro) : ") +
                  adresse);
        return;
    }
    // Declared before the first progress call, so that every return from here on frees the state
    // window.
    const DocElevesFinEtat finEtat;
    ShowSmsStatus(kDocElevesTitreEtat, QStringLiteral("Connexion au serveur SMS"), 0, 2);
    const QString accuse = adresse +
                           QStringLiteral("/sms/acknowledge.php?action=acknowledge_liste_sms&ClientSmsID=") +
                           QString::fromLatin1(UrlEncodeForm(compte));
    QByteArray reponseBrute;
    int status = 0;
    HttpPostForm(accuse, QByteArrayLiteral(" "), reponseBrute, status);
    const QString reponse = QString::fromUtf8(reponseBrute).trimmed();
    // The outcome is judged on the reply's text, which must contain this exact string, spaces and
    // quotes included. An empty reply therefore ends as an error.
    if (!reponse.contains(QLatin1String("status_code = \"200\""))) {
        // Closes the progress window before the message appears; finEtat would do so only after
        // ShowError has returned. The other failure paths below do the same.
        ShowSmsStatus(kDocElevesTitreEtat, QString(), 2, 2);
        ShowError(
            QStringLiteral("Une erreur s'est produite durant la synchronisation des status de SMS.\n"
                           "Veuillez contacter votre support et lui communiquer le message suivant:\n") +
            reponse);
        return;
    }

    ShowSmsStatus(kDocElevesTitreEtat, QStringLiteral("Téléchargement du fichier"), 0, 2);
    // A folder of this refresh alone, private to the user, gone afterwards.
    QTemporaryDir dossier(GetTempFolder() + QStringLiteral("/quio-sms-XXXXXX"));
    const QString fichier = dossier.filePath(QStringLiteral("sms.xml"));
    // The account becomes part of a path here, so it is percent-encoded: a "/" in it turns into
    // %2F and does not start a new folder level.
    const QString telechargement = adresse + QStringLiteral("/sms/down/acknowledge_liste_sms_") +
                                   QString::fromLatin1(QUrl::toPercentEncoding(compte)) +
                                   QStringLiteral(".xml");
    // Declared after the temporary folder and so destroyed before it: the file is closed by the
    // time the folder is removed, which matters on Windows, where an open file can block its
    // deletion.
    QFile lu(fichier);
    // The order counts: the folder must exist before the download writes into it, and the file
    // must be there before it is opened. The first failure skips the rest.
    if (!dossier.isValid() || !DownloadFile(telechargement, fichier, {}, 0) ||
        !lu.open(QIODevice::ReadOnly)) {
        ShowSmsStatus(kDocElevesTitreEtat, QString(), 2, 2);
        ShowError(QStringLiteral("Une erreur s'est produite durant le téléchargement du fichier.\n"
                                 "Veuillez contacter votre support."));
        return;
    }

    QList<TStatutSms> statuts;
    QString erreur;
    // Recording starts only once the file has been read successfully, so a file that is refused
    // here changes no state.
    if (!LitStatutsSms(lu.readAll(), statuts, erreur)) {
        ShowSmsStatus(kDocElevesTitreEtat, QString(), 2, 2);
        ShowError(QStringLiteral("Les statuts de SMS n'ont pas été mis à jour : ") + erreur);
        return;
    }
    ShowSmsStatus(kDocElevesTitreEtat, QString(), 2, 2);
    // The network steps have just closed their window. This callback opens a new one as long as k
    // is below n, and closes it when k reaches n.
    EnregistreStatutsSms(statuts, nullptr, [](int k, int n) {
        ShowSmsStatus(kDocElevesTitreEtat, QStringLiteral("Traitement des SMS"), k, n);
    });
    // The logs are read again with their new states.
    if (TEcole *ecole = Ecole())
        ecole->ReleaseDocumentsEleves();
}

void TFrmDocumentsEleves::customEvent(QEvent *event)
{
    // The user's print choice is recognised by its class and handled before the numbered messages.
    if (const TPrintChoiceMessage *choix = TPrintChoiceMessage::FromEvent(event)) {
        Imprime(*choix);
        return;
    }
    // Null for an event that is not a window message, which is why the cases test it before
    // reading its parameters.
    auto *message = dynamic_cast<TWindowMessage *>(event);
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
        // Without a year the message is ignored, so the year has to be set before a pupil can be
        // remembered.
        if (Ecole() && message && message->WParam && message->LParam)
            m_eleve = message->WParamAs<TEleve>();
        break;
    case MSG_CLASSE_SELECTIONNEE:
        // Choosing a class forgets the pupil, and the next offer then carries 0. A class with an
        // empty key leaves the pupil as it is.
        if (Ecole() && message && message->LParam && !message->LParamAs<TClasse>()->CleClasse.isEmpty())
            m_eleve = nullptr;
        break;
    case MSG_SMS_ENVOYE:
        // The pupil an SMS was just sent to becomes the current one, ready for a refresh of the
        // states; no year is required here.
        if (message && message->WParam)
            m_eleve = message->WParamAs<TEleve>();
        break;
    case MSG_IMPRESSION:
        OffreImpression();
        break;
    case MSG_ANNEE_CHANGEE:
        // Going through SetEcole also drops the pupil of the year being left.
        if (TFrmMain *main = TFrmMain::Instance())
            SetEcole(main->Ecole());
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

void RegisterDocumentsElevesCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    command.ObjectName = QStringLiteral("btnDocumentsEleves");
    command.Caption = QStringLiteral("Gestion des Documents Types Word");
    command.Action = [](TFrmMain &main) {
        main.DockModuleForm([](QWidget *parent) { return new TFrmDocumentsEleves(parent); }, 0);
        // The docked form is checked by type; if it is missing or is another window, the command
        // stops here.
        auto *form = qobject_cast<TFrmDocumentsEleves *>(main.DockedForm());
        if (!form)
            return;
        // The year must come before the replayed selection, because customEvent ignores a selected
        // pupil while the window has no year.
        form->SetEcole(main.Ecole());
        // The window learns the current pupil from the tree's selection.
        main.ReplaySelection();
        form->show();
    };
    RegisterModuleCommand(std::move(command));
}
