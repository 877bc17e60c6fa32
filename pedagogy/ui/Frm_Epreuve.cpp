/*
 * Shows one pupil's tests as a set of aligned grids, saves edits as they are made, and prints
 * evaluation records. A pupil arrives as a window message in customEvent, which stores him in
 * m_eleve, then has ShowPupil build the grids and ShowCertificate set the two radio buttons. In
 * the grids, column 0 holds titles and column n stands for the test at m_colonnes[n - 1]; the
 * delegates, the comment memo and the save handlers rely on that mapping. The delegates do not
 * write to the model: they pass the choice to the form, which saves it and then updates the cell.
 * The end of the code docks this window or the teachers' one from the main window's buttons.
 */
#include "pedagogy/ui/Frm_Epreuve.h"

#include "core/ConstantLists.h"
#include "core/base/Exception.h"
#include "core/base/Messages.h"
#include "documents/ui/ReportTreeItems.h"
#include "documents/ui/TRapport.h"
#include "internships/Class_Diplomes.h"
#include "model/evaluation/Class_EpreuvesEleve.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "pedagogy/EpreuvesEleve.h"
#include "pedagogy/ui/Frm_EpreuveProfesseur.h"
#include "pedagogy/ui/ImpressionConseilUi.h"
#include "platform/report/ReportEngine.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Data kept in the rows of TreeMatiere: the picture index as text in a test's column, and the
// subject pointer in column 0. The subject's number is stored apart, under plain Qt::UserRole in
// column 1.
constexpr int kRoleImageEpreuve = Qt::UserRole + 7;
constexpr int kRoleMatiereEpreuve = Qt::UserRole + 8;
// The Windows value is read as $BBGGRR: 16764108 is $FFCCCC, so blue FF, green CC, red CC, which
// gives (CC, CC, FF) here.
const QColor kEnteteEpreuve(0xCC, 0xCC, 0xFF); // Windows colour 16764108
const QColor kGrisEpreuve(0xEE, 0xEE, 0xEE);   // Windows colour 15658734

// Windows colours of the printed levels ($BBGGRR), 1 to 4 then not evaluated.
QColor CouleurNiveauEpreuve(int image)
{
    // Worked example for level 1: 32582 is $007F46, so red 46, green 7F, blue 00. Picture 5 and
    // out-of-range values both fall to white.
    switch (image) {
    case 1:
        return QColor(0x46, 0x7F, 0x00); // 32582
    case 2:
        return QColor(0x3F, 0xB6, 0x00); // 46655
    case 3:
        return QColor(0xFF, 0xD8, 0x00); // 55551
    case 4:
        return QColor(0xFF, 0x6A, 0x00); // 27391
    default:
        return QColor(Qt::white);
    }
}

QString CaptionNiveauEpreuve(int image)
{
    // Picture 5 has no caption, so it is drawn as an empty frame.
    switch (image) {
    case 1:
        return QStringLiteral("AA");
    case 2:
        return QStringLiteral("A");
    case 3:
        return QStringLiteral("PA");
    case 4:
        return QStringLiteral("DA");
    default:
        return QString();
    }
}

// The subject cell: one of the five pictures.
class TDelegueNiveauEpreuve : public QStyledItemDelegate
{
public:
    // The tree is passed as QObject parent because setItemDelegate does not take ownership; the
    // delegate is then deleted with its tree.
    TDelegueNiveauEpreuve(TFrmEpreuve *fenetre, QTreeWidget *arbre)
        : QStyledItemDelegate(arbre), m_fenetre(fenetre), m_arbre(arbre)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        // The editable flag belongs to a whole row, so the refusal cell by cell is made here:
        // returning no editor keeps the title column and the subjects a test does not cover from
        // being edited.
        if (!m_fenetre->TreeMatiereEditing(m_arbre->itemFromIndex(index), index.column()))
            return nullptr;
        auto *combo = new QComboBox(parent);
        combo->setIconSize(QSize(57, 19));
        // The user data is the index as text, the same form as kRoleImageEpreuve, so that findData
        // can match the two. Entry i carries picture i + 1.
        for (int image = 1; image <= 5; ++image)
            combo->addItem(IconeNiveauEpreuve(image), QString(), QString::number(image));
        return combo;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        auto *combo = static_cast<QComboBox *>(editor);
        const int i = combo->findData(index.data(kRoleImageEpreuve).toString());
        // A cell without a known picture opens on entry 4, which is picture 5, the blank one.
        combo->setCurrentIndex(i < 0 ? 4 : i);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        const auto *combo = static_cast<QComboBox *>(editor);
        // The model is left alone on purpose of the save: TreeMatiereEdited changes the cell after
        // the level is stored, so a refused choice leaves the old picture in place.
        m_fenetre->TreeMatiereEdited(m_arbre->itemFromIndex(index), index.column(),
                                     combo->currentData().toString());
    }

private:
    TFrmEpreuve *m_fenetre;
    QTreeWidget *m_arbre;
};

// The result cell: a pick list that also takes "R" and "E".
class TDelegueResultatEpreuve : public QStyledItemDelegate
{
public:
    TDelegueResultatEpreuve(TFrmEpreuve *fenetre, QTreeWidget *arbre)
        : QStyledItemDelegate(arbre), m_fenetre(fenetre)
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override
    {
        // Column 0 is the row's title, yet it shares the row's editable flag, so it has to be
        // refused here.
        if (index.column() == 0)
            return nullptr;
        auto *combo = new QComboBox(parent);
        combo->setEditable(true);
        // The list is editable, so any text can be typed; it is EnregistreResultatEpreuve, reached
        // through TreeResultatEdited, that turns the entry into the text finally shown.
        combo->addItems({QString(), QStringLiteral("Réussite"), QStringLiteral("Echec")});
        return combo;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentText(index.data().toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const override
    {
        // The column is enough to find the cell, since BuildGrids gives TreeResultat a single row.
        m_fenetre->TreeResultatEdited(index.column(), static_cast<QComboBox *>(editor)->currentText());
    }

private:
    TFrmEpreuve *m_fenetre;
};

QTreeWidget *GrilleEpreuve(const QString &nom, QWidget *parent)
{
    // Builds a flat table. Sections cannot be moved because the grids are stacked with the same
    // test in the same column, and a column moved in one of them would no longer line up with the
    // others.
    auto *t = new QTreeWidget(parent);
    t->setObjectName(nom);
    t->setRootIsDecorated(false);
    t->setIndentation(0);
    t->header()->setStretchLastSection(false);
    t->header()->setSectionsMovable(false);
    t->setStyleSheet(
        QStringLiteral("QHeaderView::section { background-color: %1; }").arg(kEnteteEpreuve.name()));
    return t;
}

void PrepareColonnesEpreuve(QTreeWidget *t, const QStringList &titres)
{
    // clear() deletes the rows but keeps the headers, which are then resized and renamed. Any
    // pointer to a row must be dropped before this call, as BuildGrids does with
    // m_itemCommentaire.
    t->clear();
    t->setColumnCount(int(titres.size()));
    t->setHeaderLabels(titres);
    t->setColumnWidth(0, 200);
    for (int c = 1; c < titres.size(); ++c)
        t->setColumnWidth(c, 60);
}

} // namespace

QIcon IconeNiveauEpreuve(int image)
{
    // Outside 1 to 5 the icon is null, which MetImage uses to remove a cell's picture.
    if (image < 1 || image > 5)
        return QIcon();
    // The size matches the icon size set on TreeMatiere and on the level editor, so the picture is
    // shown unscaled there.
    QPixmap p(57, 19);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setPen(Qt::gray);
    painter.setBrush(CouleurNiveauEpreuve(image));
    painter.drawRoundedRect(QRectF(1, 1, 55, 17), 3, 3);
    painter.setPen(image == 5 ? Qt::gray : Qt::black);
    painter.drawText(QRect(0, 0, 57, 19), Qt::AlignCenter, CaptionNiveauEpreuve(image));
    return QIcon(p);
}

QIcon IconeCadenas()
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 2));
    // Angles are in sixteenths of a degree, so 180 * 16 is the upper half turn. The ellipse is
    // centred at y = 1 + 9 / 2 = 5.5, which is where the two vertical lines take over.
    painter.drawArc(QRectF(4, 1, 8, 9), 0, 180 * 16);
    painter.drawLine(QPointF(4, 5.5), QPointF(4, 8));
    painter.drawLine(QPointF(12, 5.5), QPointF(12, 8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xC8, 0x9B, 0x1E));
    // Drawn last so that the body, from y = 7, covers the ends of the lines that go down to y = 8.
    painter.drawRect(QRectF(2, 7, 12, 8));
    return QIcon(p);
}

TFrmEpreuve::TFrmEpreuve(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmEpreuve"));
    auto *racine = new QVBoxLayout(this);
    lblBanniere = new QLabel(QStringLiteral("Gestion des épreuves EAC et CPU"), this);
    lblBanniere->setObjectName(QStringLiteral("lblBanniere"));
    QFont f = lblBanniere->font();
    f.setPointSize(14);
    f.setBold(true);
    lblBanniere->setFont(f);
    racine->addWidget(lblBanniere);

    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    TabInfoVide = new QWidget(Pages);
    TabInfoVide->setObjectName(QStringLiteral("TabInfoVide"));
    {
        auto *l = new QVBoxLayout(TabInfoVide);
        auto *titre = new QLabel(QStringLiteral("Information"), TabInfoVide);
        titre->setFont(f);
        l->addWidget(titre);
        auto *texte = new QLabel(QStringLiteral("Aucune épreuve n'est définie pour cet élève."), TabInfoVide);
        texte->setObjectName(QStringLiteral("lblInfoVide"));
        l->addWidget(texte);
        l->addStretch();
    }
    Pages->addWidget(TabInfoVide);

    TabBulletinCompetenceAnnuel = new QWidget(Pages);
    TabBulletinCompetenceAnnuel->setObjectName(QStringLiteral("TabBulletinCompetenceAnnuel"));
    auto *panneau = new QVBoxLayout(TabBulletinCompetenceAnnuel);
    auto *bande = new QHBoxLayout;
    auto *image = new QLabel(TabBulletinCompetenceAnnuel);
    image->setPixmap(IconeNiveauEpreuve(1).pixmap(57, 19));
    bande->addWidget(image);
    lblCertificat = new QLabel(QStringLiteral("Certificat de qualification : "), TabBulletinCompetenceAnnuel);
    lblCertificat->setObjectName(QStringLiteral("lblCertificat"));
    rbObtenu = new QRadioButton(QStringLiteral("Obtenu"), TabBulletinCompetenceAnnuel);
    rbObtenu->setObjectName(QStringLiteral("rbObtenu"));
    rbNonObtenu = new QRadioButton(QStringLiteral("Non Obtenu"), TabBulletinCompetenceAnnuel);
    rbNonObtenu->setObjectName(QStringLiteral("rbNonObtenu"));
    bande->addWidget(lblCertificat);
    bande->addWidget(rbObtenu);
    bande->addWidget(rbNonObtenu);
    bande->addStretch();
    panneau->addLayout(bande);
    // The certificate controls stay disabled until ShowCertificate has checked that the pupil may
    // have one.
    for (QWidget *w : {static_cast<QWidget *>(lblCertificat), static_cast<QWidget *>(rbObtenu),
                       static_cast<QWidget *>(rbNonObtenu)})
        w->setEnabled(false);

    TreePIA = GrilleEpreuve(QStringLiteral("TreePIA"), TabBulletinCompetenceAnnuel);
    TreeDateEpreuve = GrilleEpreuve(QStringLiteral("TreeDateEpreuve"), TabBulletinCompetenceAnnuel);
    TreeTypeEpreuve = GrilleEpreuve(QStringLiteral("TreeTypeEpreuve"), TabBulletinCompetenceAnnuel);
    TreeResultat = GrilleEpreuve(QStringLiteral("TreeResultat"), TabBulletinCompetenceAnnuel);
    TreeMatiere = GrilleEpreuve(QStringLiteral("TreeMatiere"), TabBulletinCompetenceAnnuel);
    // These three trees have no rows: their values are the header labels set by BuildGrids. The
    // height is therefore that of the header plus 2 pixels, with no scroll bars.
    for (QTreeWidget *t : {TreePIA, TreeDateEpreuve, TreeTypeEpreuve}) {
        t->setFixedHeight(t->header()->sizeHint().height() + 2);
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        panneau->addWidget(t);
    }
    // The extra 30 pixels leave room for the single result row under the header.
    TreeResultat->setFixedHeight(TreeResultat->header()->sizeHint().height() + 30);
    TreeResultat->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    TreeResultat->setItemDelegate(new TDelegueResultatEpreuve(this, TreeResultat));
    // Any edit trigger opens the result list, whereas TreeMatiere below asks for a double click, a
    // click on a selected cell or the edit key, so a cell can be selected there just to read its
    // comment.
    TreeResultat->setEditTriggers(QAbstractItemView::AllEditTriggers);
    panneau->addWidget(TreeResultat);
    TreeMatiere->setIconSize(QSize(57, 19));
    TreeMatiere->setItemDelegate(new TDelegueNiveauEpreuve(this, TreeMatiere));
    TreeMatiere->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                 QAbstractItemView::EditKeyPressed);
    // Cells are selected one by one rather than by row, because a comment belongs to one subject
    // in one test.
    TreeMatiere->setSelectionBehavior(QAbstractItemView::SelectItems);
    panneau->addWidget(TreeMatiere, 1);

    lblCommentaires = new QLabel(QStringLiteral("Commentaires:"), TabBulletinCompetenceAnnuel);
    lblCommentaires->setObjectName(QStringLiteral("lblCommentaires"));
    Memo1 = new QPlainTextEdit(TabBulletinCompetenceAnnuel);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFixedSize(601, 73);
    Memo1->setReadOnly(true);
    Memo1->setStyleSheet(QStringLiteral("background-color: %1;").arg(kGrisEpreuve.name()));
    // The filter lets the form see the memo lose focus, which is when the comment is saved.
    Memo1->installEventFilter(this);
    panneau->addWidget(lblCommentaires);
    panneau->addWidget(Memo1);
    Pages->addWidget(TabBulletinCompetenceAnnuel);
    racine->addWidget(Pages, 1);

    TabVue = new QTabBar(this);
    TabVue->setObjectName(QStringLiteral("TabVue"));
    TabVue->setShape(QTabBar::RoundedSouth);
    TabVue->addTab(QStringLiteral("Aperçu annuel"));
    racine->addWidget(TabVue);

    // clicked is emitted for a user's action but not by setChecked, so ShowCertificate can set the
    // buttons without causing a save. Connecting toggled instead would save while displaying.
    connect(rbObtenu, &QRadioButton::clicked, this, [this] { rbObtenuClick(); });
    connect(rbNonObtenu, &QRadioButton::clicked, this, [this] { rbObtenuClick(); });
    rbObtenu->installEventFilter(this);
    rbNonObtenu->installEventFilter(this);
    // An invalid index gives a null item and column -1, which the handler treats as no cell
    // selected.
    connect(TreeMatiere->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &index) {
                TreeMatiereSelectionChanged(TreeMatiere->itemFromIndex(index), index.column());
            });
    Pages->setCurrentWidget(TabInfoVide);
    // Comes last, once the widgets that customEvent works on exist.
    RegisterMessageReceiver(this);
}

TFrmEpreuve::~TFrmEpreuve() = default;

void TFrmEpreuve::Initialise(TEcole *ecole)
{
    // Call this before a pupil is shown: ShowCertificate stops early without a school, and the
    // switch to the information page would hide grids already displayed.
    m_ecole = ecole;
    Pages->setCurrentWidget(TabInfoVide);
}

TEpreuveEleve *TFrmEpreuve::EpreuveColonne(int colonne) const
{
    // With three tests, columns 1 to 3 give m_colonnes[0] to m_colonnes[2]; columns 0, -1 and 4
    // give null.
    return colonne >= 1 && colonne <= m_colonnes.size() ? m_colonnes[colonne - 1] : nullptr;
}

QString TFrmEpreuve::ImageCellule(const QTreeWidgetItem *item, int colonne)
{
    return item ? item->data(colonne, kRoleImageEpreuve).toString() : QString();
}

TMatiere *TFrmEpreuve::MatiereLigne(const QTreeWidgetItem *item) const
{
    // The pointer was stored as void * by BuildGrids and must be read back as the same type. It is
    // null for a row whose subject object was not found.
    return item ? static_cast<TMatiere *>(item->data(0, kRoleMatiereEpreuve).value<void *>()) : nullptr;
}

void TFrmEpreuve::MetImage(QTreeWidgetItem *item, int colonne, int image)
{
    // The stored index and the icon change together, so ImageCellule agrees with what is seen. A
    // value such as 0 empties both.
    item->setData(colonne, kRoleImageEpreuve, image >= 1 && image <= 5 ? QString::number(image) : QString());
    item->setIcon(colonne, IconeNiveauEpreuve(image));
}

void TFrmEpreuve::OublieEleve()
{
    // Releases the tests while the pupil pointer is still held, then drops the column pointers
    // taken from them. The comment cell is forgotten before the trees are cleared, because
    // clearing deletes the row it points to.
    if (m_eleve)
        m_eleve->ReleaseEpreuves();
    m_eleve = nullptr;
    m_colonnes.clear();
    m_itemCommentaire = nullptr;
    m_colonneCommentaire = -1;
    for (QTreeWidget *t : {TreePIA, TreeDateEpreuve, TreeTypeEpreuve, TreeResultat, TreeMatiere})
        t->clear();
}

void TFrmEpreuve::ShowPupil(TEleve *eleve)
{
    if (!eleve)
        return;
    try {
        // The tests are read from the argument, but BuildGrids works on m_eleve, so the caller
        // must have set m_eleve to this pupil first.
        TEpreuvesEleve *epreuves = eleve->GetEpreuves();
        if (epreuves->Count() > 0) {
            Pages->setCurrentWidget(TabBulletinCompetenceAnnuel);
            BuildGrids();
            // Lets the grids be painted before the caller goes on to the certificate. Other
            // pending events are handled here too, so the state must already be consistent at this
            // point.
            QCoreApplication::processEvents();
        } else {
            Pages->setCurrentWidget(TabInfoVide);
        }
    } catch (const Exception &e) {
        ShowMessage(e.Message());
    }
}

void TFrmEpreuve::BuildGrids()
{
    // Reset before the trees are rebuilt, since both the test list and the comment row are about
    // to be replaced.
    m_colonnes.clear();
    m_itemCommentaire = nullptr;
    m_colonneCommentaire = -1;
    if (!m_eleve)
        return;
    TEpreuvesEleve *epreuves = m_eleve->GetEpreuves();
    QStringList numeros{QStringLiteral("Epreuve n°")};
    QStringList dates{QStringLiteral("Date épreuve")};
    QStringList types{QStringLiteral("Type épreuve")};
    QStringList resultats{QStringLiteral("Résultat épreuve")};
    QStringList matieresTitres{QStringLiteral("Disciplines concernées")};
    for (int i = 0; i < epreuves->Count(); ++i) {
        TEpreuveEleve *e = epreuves->GetItem(i);
        m_colonnes.append(e);
        numeros << e->EpreuveNum;
        // An unset date leaves the header empty; 5 March 2021 would read "05-03-21".
        dates << (e->DateEpreuve.IsZero() ? QString()
                                          : e->DateEpreuve.ToDate().toString(QStringLiteral("dd-MM-yy")));
        types << LibelleTypeEpreuve(e->TypeEpreuve);
        // The last two lists get empty titles so that all five trees have the same number of
        // columns.
        resultats << QString();
        matieresTitres << QString();
    }
    PrepareColonnesEpreuve(TreePIA, numeros);
    PrepareColonnesEpreuve(TreeDateEpreuve, dates);
    PrepareColonnesEpreuve(TreeTypeEpreuve, types);
    PrepareColonnesEpreuve(TreeResultat, resultats);
    PrepareColonnesEpreuve(TreeMatiere, matieresTitres);
    TreeMatiere->headerItem()->setBackground(0, kGrisEpreuve);

    auto *ligne = new QTreeWidgetItem(TreeResultat);
    ligne->setText(0, QStringLiteral("            Résultat épreuve"));
    QFont gras = ligne->font(0);
    gras.setBold(true);
    for (int c = 1; c <= m_colonnes.size(); ++c) {
        ligne->setText(c, TexteResultatEpreuve(m_colonnes[c - 1]->Resultat));
        ligne->setTextAlignment(c, Qt::AlignCenter);
        ligne->setFont(c, gras);
        // Flags apply to the whole row, so repeating this per column changes nothing after the
        // first test; with no tests the row stays read-only.
        ligne->setFlags(ligne->flags() | Qt::ItemIsEditable);
    }

    TMatiereLines matieres;
    // Without a grid the list stays empty and no subject row is added.
    if (TGrille *grille = m_eleve->GetGrille())
        grille->GetMatieresEpreuves(matieres);
    for (const auto &m : matieres) {
        auto *item = new QTreeWidgetItem(TreeMatiere);
        // Each line pairs a subject number, as text, with a subject that may be null. For ("12",
        // null) the row is titled "12", and 12 is still stored below for the lookups and saves.
        item->setText(0, m.second ? m.second->LIBELLE_OFFICIEL : m.first);
        item->setData(0, kRoleMatiereEpreuve, QVariant::fromValue(static_cast<void *>(m.second)));
        item->setData(1, Qt::UserRole, m.first.toInt());
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        for (int c = 1; c <= m_colonnes.size(); ++c) {
            // A subject the test does not cover gets no picture. TreeMatiereEditing makes the same
            // lookup, so such a cell is also closed to editing.
            const TEpreuveMatiere *sujet = m_colonnes[c - 1]->GetMatieres()->FindByMatiere(m.first.toInt());
            if (sujet)
                MetImage(item, c, ImageNiveauEpreuve(sujet->Resultat));
        }
    }
    // Puts the memo back to its empty, read-only state, as no cell of the new grid is selected
    // yet.
    TreeMatiereSelectionChanged(nullptr, -1);
}

void TFrmEpreuve::ShowCertificate()
{
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // for a moment; otherwise the previous pupil's answer would remain.
    for (QRadioButton *rb : {rbObtenu, rbNonObtenu}) {
        rb->setAutoExclusive(false);
        rb->setChecked(false);
        rb->setAutoExclusive(true);
    }
    if (!m_ecole || !m_eleve)
        return;
    try {
        const bool possible = CertificatQualificationPossible(*m_ecole, *m_eleve);
        for (QWidget *w : {static_cast<QWidget *>(lblCertificat), static_cast<QWidget *>(rbObtenu),
                           static_cast<QWidget *>(rbNonObtenu)})
            w->setEnabled(possible);
        // Code 1 is obtained and 4 not obtained, as in rbObtenuClick; any other value leaves both
        // buttons clear. A stored result is shown even when the buttons are disabled.
        const int resultat = ResultatCertificatQualification(*m_eleve);
        if (resultat == 1)
            rbObtenu->setChecked(true);
        else if (resultat == 4)
            rbNonObtenu->setChecked(true);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

bool TFrmEpreuve::TreeMatiereEditing(QTreeWidgetItem *item, int colonne) const
{
    // True guarantees a row, a test and an entry for that subject in that test;
    // TreeMatiereSelectionChanged dereferences them without checking again. The row and test are
    // tested first because the later conditions use them.
    const TMatiere *m = MatiereLigne(item);
    TEpreuveEleve *e = EpreuveColonne(colonne);
    return item && e && e->GetMatieres()->FindByMatiere(item->data(1, Qt::UserRole).toInt()) != nullptr &&
           (m || item->data(1, Qt::UserRole).toInt() > 0);
}

void TFrmEpreuve::TreeMatiereEdited(QTreeWidgetItem *item, int colonne, const QString &choix)
{
    if (!item)
        return;
    try {
        // On false or an exception the picture is not touched, so the cell still shows the level
        // it had before the edit.
        if (!EnregistreNiveauMatiere(EpreuveColonne(colonne), item->data(1, Qt::UserRole).toInt(), choix)) {
            ShowError(QStringLiteral("Impossible de mémoriser le résultat"));
            return;
        }
        // Level 0 is shown as picture 5, so an unevaluated subject keeps a blank frame instead of
        // losing its picture.
        MetImage(item, colonne, NiveauDeImageEpreuve(choix) == 0 ? 5 : NiveauDeImageEpreuve(choix));
    } catch (const ENiveauIllisible &e) {
        ShowInfo(e.Message());
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmEpreuve::TreeResultatEdited(int colonne, const QString &saisie)
{
    QTreeWidgetItem *ligne = TreeResultat->topLevelItem(0);
    if (!m_eleve || !ligne)
        return;
    QString cellule;
    try {
        // The call also fills cellule with the text to display, which may differ from what was
        // typed.
        if (!EnregistreResultatEpreuve(*m_eleve->GetEpreuves(), EpreuveColonne(colonne), saisie, cellule)) {
            ShowError(QStringLiteral("Impossible de mémoriser le résultat"));
            return;
        }
        ligne->setText(colonne, cellule);
    } catch (const Exception &e) {
        ShowError(e.Message());
        // After an exception the cell is rebuilt from the result held by the test, not from the
        // entry.
        if (TEpreuveEleve *e2 = EpreuveColonne(colonne))
            ligne->setText(colonne, TexteResultatEpreuve(e2->Resultat));
    }
}

void TFrmEpreuve::TreeMatiereSelectionChanged(QTreeWidgetItem *item, int colonne)
{
    // Starts from the locked state, so every early exit leaves a memo that cannot be edited. The
    // previous text is replaced without being saved: that is the work of Memo1Exit, which needs
    // the old cell still recorded.
    lblCommentaires->setText(QStringLiteral("Commentaires:"));
    Memo1->setPlainText(QString());
    Memo1->setReadOnly(true);
    Memo1->setStyleSheet(QStringLiteral("background-color: %1;").arg(kGrisEpreuve.name()));
    m_itemCommentaire = nullptr;
    m_colonneCommentaire = -1;
    if (!TreeMatiereEditing(item, colonne))
        return;
    const TEpreuveMatiere *sujet =
        EpreuveColonne(colonne)->GetMatieres()->FindByMatiere(item->data(1, Qt::UserRole).toInt());
    // The cell is remembered because Memo1Exit runs on loss of focus and must save to the cell the
    // text came from.
    m_itemCommentaire = item;
    m_colonneCommentaire = colonne;
    lblCommentaires->setText(item->text(0) + QStringLiteral(":"));
    Memo1->setPlainText(sujet->Remarques);
    Memo1->setReadOnly(false);
    Memo1->setStyleSheet(QStringLiteral("background-color: white;"));
}

void TFrmEpreuve::Memo1Exit()
{
    // Nothing is saved when no comment cell is open. Otherwise the text is sent at each loss of
    // focus, whether or not it has changed.
    if (!m_itemCommentaire || Memo1->isReadOnly())
        return;
    try {
        EnregistreRemarquesMatiere(EpreuveColonne(m_colonneCommentaire),
                                   m_itemCommentaire->data(1, Qt::UserRole).toInt(), Memo1->toPlainText());
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
}

void TFrmEpreuve::rbObtenuClick()
{
    if (!m_eleve)
        return;
    // Gives 1 for obtained, 4 for not obtained and 0 when neither is checked.
    const int resultat = rbObtenu->isChecked() ? 1 : rbNonObtenu->isChecked() ? 4 : 0;
    try {
        EnregistreCertificatQualification(*m_eleve, resultat);
    } catch (const Exception &e) {
        ShowError(e.Message());
        // The click has already moved the button, so after a failure the display is read again
        // from the pupil.
        ShowCertificate();
    }
}

void TFrmEpreuve::rbObtenuKeyDown(int key)
{
    // Delete is the way back to no result, since clicking can only swap one answer for the other.
    // It is ignored when the pupil has no certificate record.
    if (key != Qt::Key_Delete || !m_eleve || !m_eleve->FindDiplome(CertificatQualification))
        return;
    if (!AskWarning(QStringLiteral("Voulez-vous effacer les résultats de cet élève pour l'année affichée ?")))
        return;
    try {
        EffaceCertificatQualification(*m_eleve);
    } catch (const Exception &e) {
        ShowError(e.Message());
    }
    // Runs after a failure too, so the buttons show what the pupil's record holds in either case.
    ShowCertificate();
}

int TFrmEpreuve::PrintRecords(const QList<TEleve *> &eleves)
{
    // The selected pupil is passed along with the list, and an empty result ends the printing
    // before any report is created.
    const QList<TFicheEpreuves> fiches = FichesEpreuves(eleves, m_eleve);
    if (fiches.isEmpty()) {
        ShowWarning(QStringLiteral("Aucune information à imprimer"));
        return 0;
    }
    // A hidden tree that feeds the report, one item per record. It is declared before rapport,
    // which keeps its address, so it is destroyed after it.
    QTreeWidget arbre(this);
    arbre.hide();
    TRapport rapport(QStringLiteral("Epreuves"), ModelePedagogie(QStringLiteral("RapportEpreuves")), &arbre);
    for (const TFicheEpreuves &f : fiches) {
        QStringList champs;
        // Fields are passed as "name=value" strings.
        for (const auto &v : f.Variables)
            champs << v.first + QLatin1Char('=') + v.second;
        AddReportItem(&arbre, nullptr, f.Texte, champs);
    }
    for (const auto &v : VariablesRapportEpreuves(m_ecole ? m_ecole->AnneeScolaire : 0))
        rapport.SetVariable(v.first, v.second);
    // A level cell takes the colour of the level it prints.
    TReport *r = &rapport.Report();
    // The existing handler is copied before being replaced and still runs first. The report
    // pointer stays valid because rapport lives until after ShowReport.
    r->OnEnterRect = [precedent = r->OnEnterRect, r](TReportView &view) {
        if (precedent)
            precedent(view);
        if (!view.name.startsWith(QLatin1String("Niveau_")))
            return;
        // "Niveau_" has 7 characters, so mid(7) leaves the name of the value to resolve. Its text
        // is then blanked, and the level is conveyed by the fill colour alone.
        const int image = ImageNiveauEpreuve(r->ResolveValue(view.name.mid(7)));
        view.fill = CouleurNiveauEpreuve(image);
        view.text = QString();
    };
    rapport.ShowReport();
    return int(fiches.size());
}

void TFrmEpreuve::customEvent(QEvent *event)
{
    // Printing messages are tried first: one callback offers the choice of classes and pupils, the
    // other prints what was chosen. When the event is taken there, the switch below is skipped.
    if (RouteImpression(
            event,
            [this] {
                TPrintOfferMessage offre;
                offre.ChooseClasses = true;
                offre.ChooseStudents = true;
                // 0 stands for no pupil selected.
                offre.SelectedId = m_eleve ? m_eleve->ELEVE_ID : 0;
                offre.Sender = this;
                SendToAllWindows(offre);
            },
            [this](const TPrintChoiceMessage &choix) {
                if (!m_ecole)
                    return;
                try {
                    PrintRecords(ElevesImpressionEpreuves(*m_ecole, choix.Students, choix.SelectionTexts()));
                } catch (const Exception &e) {
                    ShowError(e.Message());
                }
            }))
        return;
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m)
        return;
    switch (m->Message()) {
    case MSG_ELEVE_SELECTIONNE: {
        auto *eleve = m->WParamAs<TEleve>();
        if (!eleve)
            return;
        // The old tests are released only on a real change of pupil; selecting the same one again
        // just rebuilds the display.
        if (m_eleve && m_eleve != eleve)
            OublieEleve();
        // Must precede ShowPupil, because BuildGrids and ShowCertificate read m_eleve.
        m_eleve = eleve;
        ShowPupil(eleve);
        ShowCertificate();
        break;
    }
    case MSG_ANNEE_CHANGEE:
        m_eleve = nullptr; // the pupil belonged to the year that left
        m_colonnes.clear();
        m_itemCommentaire = nullptr;
        // Clears by hand instead of calling OublieEleve, which would first call a method on the
        // old pupil.
        for (QTreeWidget *t : {TreePIA, TreeDateEpreuve, TreeTypeEpreuve, TreeResultat, TreeMatiere})
            t->clear();
        if (TFrmMain *main = TFrmMain::Instance())
            m_ecole = main->Ecole();
        Pages->setCurrentWidget(TabInfoVide);
        break;
    default:
        break;
    }
}

bool TFrmEpreuve::eventFilter(QObject *watched, QEvent *event)
{
    // Neither branch consumes the event: it goes on to the base class, so the memo and the buttons
    // still react normally.
    if (watched == Memo1 && event->type() == QEvent::FocusOut)
        Memo1Exit();
    if ((watched == rbObtenu || watched == rbNonObtenu) && event->type() == QEvent::KeyPress)
        rbObtenuKeyDown(static_cast<QKeyEvent *>(event)->key());
    return QWidget::eventFilter(watched, event);
}

// --- the main window's buttons ---------------------------------------------------------

TEpreuveHooks &EpreuveHooks()
{
    // Created on first use and shared by the whole program, so hooks can be set at any time, even
    // before a window exists.
    static TEpreuveHooks crochets;
    return crochets;
}

void btnEACClick(TFrmMain &main)
{
    TEpreuveHooks &h = EpreuveHooks();
    // Both hooks are tested before use because calling an empty std::function throws. If either is
    // missing or the answer is false, the pupil's tests open.
    if (h.GrilleQualification && h.OuvreEACDovuz && h.GrilleQualification()) {
        h.OuvreEACDovuz(main);
        return;
    }
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmEpreuve(parent); }, 0))
        return;
    auto *f = qobject_cast<TFrmEpreuve *>(main.DockedForm());
    if (!f)
        return;
    // The school is set before the selection is replayed, so that a pupil received then can have
    // his certificate checked and his page is not hidden again.
    f->Initialise(main.Ecole());
    main.ReplaySelection();
    f->show();
}

void btnEACProfClick(TFrmMain &main)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmEpreuveProfesseur(parent); }, 0))
        return;
    auto *f = qobject_cast<TFrmEpreuveProfesseur *>(main.DockedForm());
    if (!f)
        return;
    // A negative teacher number, such as -1, is passed as 0.
    f->Initialise(main.Ecole(), main.ProfesseurId() > 0 ? main.ProfesseurId() : 0);
    main.ReplaySelection();
    f->show();
}

void RegisterEpreuveCommands()
{
    TModuleCommand eac;
    // The module number is the position of this name in ModulesDroits, so it follows the order of
    // that list.
    eac.Module = int(ModulesDroits.indexOf(QStringLiteral("Bulletins")));
    eac.ObjectName = QStringLiteral("btnEAC");
    eac.Caption = QStringLiteral("Epreuves EAC et CPU");
    eac.Action = [](TFrmMain &main) { btnEACClick(main); };
    RegisterModuleCommand(std::move(eac));
    TModuleCommand prof;
    prof.Module = kModuleProfesseur;
    prof.ObjectName = QStringLiteral("btnEACProf");
    prof.Caption = QStringLiteral("Epreuves EAC et CPU");
    prof.Action = [](TFrmMain &main) { btnEACProfClick(main); };
    RegisterModuleCommand(std::move(prof));
}
