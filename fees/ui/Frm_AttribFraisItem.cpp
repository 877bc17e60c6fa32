/*
 * Shows a grid where the staff or one teacher attribute adaptive fees to pupils, either by ticking
 * presence for a day or by typing a quantity per item. The widget keeps the display only: ticks,
 * quantities, the day and the count are read from and written to m_grille, a TGrilleAdaptative
 * made by Init. Init has to run before the form is shown, since showEvent loads the fees and the
 * first rows from what it stored. Choosing a fee, or receiving a class or group message from the
 * main window, rebuilds columns and rows through AppliqueSelection. The end of the code registers
 * the two commands that dock the form.
 */
#include "fees/ui/Frm_AttribFraisItem.h"

#include "core/ConstantLists.h"
#include "core/Droits.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/CurrencyFormat.h"
#include "core/base/Messages.h"
#include "core/ui/StringGrid.h"
#include "fees/Class_FraisEleves2.h"
#include "fees/Class_TypeFrais.h"
#include "fees/GrilleAdaptative.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"
#include "platform/DbError.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

constexpr const char *kAfColonneEleve = "eleve";
constexpr const char *kAfColonnePresence = "presence";
constexpr const char *kAfColonneItem = "item";
// 16382457: a Windows colour (blue, green, red), light grey.
const QColor kAfFondPair(0xF9, 0xF9, 0xF9);

// The presence cell's pictures: a ticked box, an empty one.
QIcon AfIcone(bool coche)
{
    // The half-pixel offsets put the one-pixel pen on whole pixels: an edge at 1.5 covers 1 to 2,
    // so the box stays sharp in spite of the antialiasing.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    if (coche) {
        p.setPen(QPen(QColor(0, 128, 0), 2.2));
        p.drawLine(QPointF(4, 8.5), QPointF(7, 11.5));
        p.drawLine(QPointF(7, 11.5), QPointF(12.5, 4.5));
    }
    return QIcon(pixmap);
}

// A refused right gets the fixed kRefusDroit text as a warning; another exception shows its own
// message, read as UTF-8. The handlers below call this, then redraw from m_grille.
void AfErreur(const std::exception &e)
{
    if (dynamic_cast<const EDroitRefuse *>(&e))
        ShowWarning(kRefusDroit);
    else
        ShowError(QString::fromUtf8(e.what()));
}

} // namespace

TFrmAttribFraisItem::TFrmAttribFraisItem(QWidget *parent)
    : QWidget(parent), cmbFraisAdaptatif(new QComboBox(this)), dtpJour(new QDateEdit(this)),
      btnAllCheck(new QPushButton(QStringLiteral("Tout cocher"), this)),
      btnAllNoCheck(new QPushButton(QStringLiteral("Tout décocher"), this)), lblCompte(new QLabel(this)),
      hgAdaptatif(new TStringGrid(this))
{
    setObjectName(QStringLiteral("FrmAttribFraisItem"));
    setWindowTitle(QStringLiteral("Attribution des frais adaptatifs"));
    cmbFraisAdaptatif->setObjectName(QStringLiteral("cmbFraisAdaptatif"));
    cmbFraisAdaptatif->setMinimumWidth(260);
    dtpJour->setObjectName(QStringLiteral("dtpJour"));
    dtpJour->setCalendarPopup(true);
    dtpJour->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    btnAllCheck->setObjectName(QStringLiteral("btnAllCheck"));
    btnAllNoCheck->setObjectName(QStringLiteral("btnAllNoCheck"));
    lblCompte->setObjectName(QStringLiteral("lblCompte"));
    hgAdaptatif->setObjectName(QStringLiteral("hgAdaptatif"));
    hgAdaptatif->verticalHeader()->hide();
    hgAdaptatif->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    hgAdaptatif->verticalHeader()->setDefaultSectionSize(kHauteurLigne);
    // Scrolling per item makes the scroll bar's value a row index, which TopRow and Molette rely
    // on.
    hgAdaptatif->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    hgAdaptatif->setSelectionMode(QAbstractItemView::SingleSelection);
    hgAdaptatif->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                                 QAbstractItemView::EditKeyPressed);
    hgAdaptatif->setCellAttributesCallback([](int row, int, TCellAttributes &a) {
        // Row 0 is the header: the first pupil is row 1, odd, white.
        a.background = (row + 1) % 2 == 0 ? kAfFondPair : QColor(Qt::white);
    });
    // The presence cell holds no text or state of its own: each paint asks m_grille for the row's
    // tick. This is why the tick handlers only need to repaint the viewport.
    hgAdaptatif->setCellImageCallback([this](int row, int column) -> QIcon {
        if (column != hgAdaptatif->findColumn(QLatin1String(kAfColonnePresence)) || !m_grille)
            return QIcon();
        // Function-local statics paint each icon once, at first use, when the application object
        // that QPixmap needs already exists.
        static const QIcon coche = AfIcone(true);
        static const QIcon vide = AfIcone(false);
        return m_grille->Pointage(row) ? coche : vide;
    });
    // The handler gets the typed text by reference and may replace it with what was really stored.
    hgAdaptatif->setCommitHandler(
        [this](int row, int column, QString &text) { return hgAdaptatifCellEdited(row, column, text); });
    // Both objects are watched because they get different events: eventFilter looks for key
    // presses on the grid and for the wheel on its viewport.
    hgAdaptatif->installEventFilter(this);
    hgAdaptatif->viewport()->installEventFilter(this);
    connect(hgAdaptatif, &QAbstractItemView::pressed, this,
            [this](const QModelIndex &index) { hgAdaptatifMouseDown(index.row(), index.column()); });

    auto *haut = new QHBoxLayout;
    haut->addWidget(new QLabel(QStringLiteral("Frais :"), this));
    haut->addWidget(cmbFraisAdaptatif);
    haut->addWidget(dtpJour);
    haut->addWidget(btnAllCheck);
    haut->addWidget(btnAllNoCheck);
    haut->addWidget(lblCompte, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(haut);
    layout->addWidget(hgAdaptatif, 1);

    // The activated signal comes from the user's choice only, so filling the list or setting its
    // index in showEvent doesn't run the change handler.
    connect(cmbFraisAdaptatif, &QComboBox::activated, this, [this] { cmbFraisAdaptatifChange(); });
    connect(dtpJour, &QDateEdit::dateChanged, this, [this] { dtpJourChange(); });
    connect(btnAllCheck, &QPushButton::clicked, this, &TFrmAttribFraisItem::btnAllCheckClick);
    connect(btnAllNoCheck, &QPushButton::clicked, this, &TFrmAttribFraisItem::btnAllNoCheckClick);
    // The day and the two buttons serve presence fees only; AppliqueSelection shows them once such
    // a fee is chosen.
    dtpJour->hide();
    btnAllCheck->hide();
    btnAllNoCheck->hide();
}

// Defined here, where TGrilleAdaptative is a complete type, as deleting m_grille needs.
TFrmAttribFraisItem::~TFrmAttribFraisItem() = default;

// A professeurId of 0 means no particular teacher. A null school leaves m_grille null, and the
// handlers then do nothing. Clearing m_classe makes RafraichitJour start again from the first
// class.
void TFrmAttribFraisItem::Init(TEcole *ecole, int professeurId, TClasse *classe)
{
    m_ecole = ecole;
    m_professeurId = professeurId;
    m_premiereClasse = classe;
    m_classe = nullptr;
    m_grille = ecole ? std::make_unique<TGrilleAdaptative>(*ecole, professeurId) : nullptr;
}

void TFrmAttribFraisItem::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_ecole || !m_grille)
        return;
    // Other workstations' ticks since the last showing.
    m_ecole->ReleaseFraisItemsEleves();
    {
        // With its signals blocked, the date edit can't run dtpJourChange halfway through the
        // reset; the day is given to m_grille explicitly just below.
        QSignalBlocker quiet(dtpJour);
        dtpJour->setDate(Clock::Today().ToDate());
    }
    m_grille->SetJour(
        TDateTime::EncodeDate(dtpJour->date().year(), dtpJour->date().month(), dtpJour->date().day()));
    lblCompte->clear();
    cmbFraisAdaptatif->clear();
    const QList<TFrais *> frais = TGrilleAdaptative::FraisProposes(*m_ecole, m_professeurId);
    // Entry 0 is a prompt, not a fee, and carries the id 0; cmbFraisAdaptatifChange ignores it.
    cmbFraisAdaptatif->addItem(frais.isEmpty() ? QStringLiteral("Aucun frais n'est disponible.")
                                               : QStringLiteral("Choisissez votre frais"),
                               0);
    for (TFrais *f : frais)
        cmbFraisAdaptatif->addItem(f->LIBELLE, f->Id);
    cmbFraisAdaptatif->setCurrentIndex(0);
    // Each showing starts without a fee, to match the prompt selected above. ConstruitColonnes
    // then leaves the name column alone.
    m_grille->ChoisitFrais(nullptr);
    ConstruitColonnes();
    // The test matters because RemplitLignes takes a null class to mean the current group.
    if (m_premiereClasse)
        RemplitLignes(m_premiereClasse);
}

// Loads the pupils of the class, or of the selected group when classe is null. Grid row i and
// pupil i of m_grille are the same index from here on, and the ticks, quantities and edits all
// depend on it. The cells are cleared, so a chosen fee has to be applied again afterwards.
void TFrmAttribFraisItem::RemplitLignes(TClasse *classe)
{
    if (!m_grille)
        return;
    m_grille->SetEleves(
        classe ? TGrilleAdaptative::ElevesDeClasse(*classe, GlobalVar.AfficherSortis)
               : TGrilleAdaptative::ElevesDuGroupe(GlobalVar.ElevesGroupe, GlobalVar.AfficherSortis));
    const QList<TEleve *> &eleves = m_grille->Eleves();
    hgAdaptatif->beginUpdate();
    hgAdaptatif->clearCells();
    hgAdaptatif->setRowCount(int(eleves.size()));
    for (int i = 0; i < eleves.size(); ++i) {
        hgAdaptatif->setCellText(i, 0, eleves[i]->GetNomPrenom());
        // The names are not cells one works in.
        hgAdaptatif->setCellFlags(i, 0, Qt::ItemIsEnabled);
    }
    hgAdaptatif->endUpdate();
}

void TFrmAttribFraisItem::RemplitGroupe()
{
    RemplitLignes(nullptr);
}

void TFrmAttribFraisItem::ConstruitColonnes()
{
    hgAdaptatif->beginUpdate();
    // The row count is read before the columns are cleared and set again afterwards, so the pupils
    // keep their rows while the columns change.
    const int lignes = hgAdaptatif->rowCount();
    hgAdaptatif->clearColumns();
    hgAdaptatif->addColumn(QLatin1String(kAfColonneEleve), QStringLiteral("Nom et prénom de l'élève"), 260);
    hgAdaptatif->setColumnReadOnly(0, true);
    if (m_grille && m_grille->EstPointage()) {
        const int c =
            hgAdaptatif->addColumn(QLatin1String(kAfColonnePresence), QStringLiteral("Présence"), 90);
        hgAdaptatif->setColumnReadOnly(c, true);
        hgAdaptatif->setColumnAlignment(c, Qt::AlignCenter);
    } else if (m_grille && m_grille->EstQuantites()) {
        QFont gras = hgAdaptatif->font();
        gras.setBold(true);
        const QFontMetrics fm(gras);
        // Item columns are added in the order of Items(), so the position of a column among those
        // of its kind is the item index passed to m_grille.
        for (TFraisItem *item : m_grille->Items()) {
            const QString titre =
                item->LIBELLE + QStringLiteral(" (") + FormatMontantCourt(item->PRIX) + QStringLiteral("€)");
            // The width is measured with the bold font, since the column is bold, plus 15 pixels
            // of margin.
            const int c = hgAdaptatif->addColumn(QLatin1String(kAfColonneItem), titre,
                                                 fm.horizontalAdvance(titre) + 15);
            hgAdaptatif->setColumnBold(c, true);
            hgAdaptatif->setColumnAlignment(c, Qt::AlignCenter);
            hgAdaptatif->setColumnTitleAlignment(c, Qt::AlignCenter);
        }
    }
    hgAdaptatif->setRowCount(lignes);
    // The names are written again because the columns that held them were rebuilt; the double
    // bound keeps the loop inside both the pupil list and the grid.
    if (m_grille)
        for (int i = 0; i < m_grille->Eleves().size() && i < lignes; ++i) {
            hgAdaptatif->setCellText(i, 0, m_grille->Eleves()[i]->GetNomPrenom());
            hgAdaptatif->setCellFlags(i, 0, Qt::ItemIsEnabled);
        }
    hgAdaptatif->endUpdate();
}

void TFrmAttribFraisItem::cmbFraisAdaptatifChange()
{
    if (!m_grille || !m_ecole)
        return;
    const int index = cmbFraisAdaptatif->currentIndex();
    // Covers the prompt at 0 and the -1 of an empty selection.
    if (index <= 0)
        return;
    TFrais *frais = m_ecole->GetAllFrais()->GetFraisById(cmbFraisAdaptatif->itemData(index).toInt());
    if (!frais)
        return;
    const int kind = frais->TYPE_ADAPTATIF;
    // A fee of another kind is left alone before m_grille changes, so the former choice and its
    // columns stay in step.
    if (kind != kAdaptatifPointage && kind != kAdaptatifCatalogue && kind != kAdaptatifAucun)
        return;
    m_grille->ChoisitFrais(frais);
    AppliqueSelection();
}

// The chosen fee over the rows shown.
void TFrmAttribFraisItem::AppliqueSelection()
{
    // The columns come first: RemplitQuantites finds the item columns by their kind.
    ConstruitColonnes();
    const bool pointage = m_grille->EstPointage();
    dtpJour->setVisible(pointage);
    btnAllCheck->setVisible(pointage);
    btnAllNoCheck->setVisible(pointage);
    if (pointage) {
        // Presence is changed by a mouse press, so no cell editor may open.
        hgAdaptatif->setEditTriggers(QAbstractItemView::NoEditTriggers);
        RafraichitJour();
    } else {
        hgAdaptatif->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::AnyKeyPressed |
                                     QAbstractItemView::EditKeyPressed);
        // A presence fee on a closed day may have left the grid disabled; quantities don't depend
        // on the day.
        hgAdaptatif->setEnabled(true);
        RemplitQuantites();
        MontreCompte();
    }
}

void TFrmAttribFraisItem::dtpJourChange()
{
    if (!m_grille)
        return;
    const QDate d = dtpJour->date();
    // The day is stored whatever the fee, but only a presence fee has anything to redraw for it.
    m_grille->SetJour(TDateTime::EncodeDate(d.year(), d.month(), d.day()));
    if (m_grille->EstPointage())
        RafraichitJour();
}

void TFrmAttribFraisItem::RafraichitJour()
{
    // Until a message brings another class, the one given to Init is used.
    if (!m_classe)
        m_classe = m_premiereClasse;
    if (!m_classe && m_professeurId == 0)
        return;
    // The teacher's flag is only a first answer: when a class is known, its own IsFondamental
    // replaces it. So a teacher flagged true with a class answering false is checked with false.
    bool fondamental = false;
    if (m_professeurId != 0)
        if (const TProfesseur *p = m_ecole->GetProfesseurs()->FindById(m_professeurId))
            fondamental = p->FLG_FONDAMENTAL;
    if (m_classe)
        fondamental = m_classe->IsFondamental();
    const bool ouvert = TGrilleAdaptative::JourOuvert(*m_ecole, m_grille->Jour(), fondamental);
    // A closed day blocks both ways of ticking: the buttons here, and the cells through the
    // isEnabled test in hgAdaptatifMouseDown.
    hgAdaptatif->setEnabled(ouvert);
    btnAllCheck->setEnabled(ouvert);
    btnAllNoCheck->setEnabled(ouvert);
    // The pictures follow the rows of the day.
    hgAdaptatif->viewport()->update();
    MontreCompte();
}

// Rewrites every quantity cell from m_grille. A pupil without a record for the item gets an empty
// cell, not a zero.
void TFrmAttribFraisItem::RemplitQuantites()
{
    const QList<int> colonnes = hgAdaptatif->columnsOfKind(QLatin1String(kAfColonneItem));
    for (int i = 0; i < m_grille->Eleves().size(); ++i)
        for (int k = 0; k < colonnes.size(); ++k) {
            const TFraisItemEleve *r = m_grille->Quantite(i, k);
            hgAdaptatif->setCellText(i, colonnes[k], r ? QString::number(r->QTE) : QString());
        }
}

void TFrmAttribFraisItem::MontreCompte()
{
    lblCompte->setText(TGrilleAdaptative::TexteCompte(m_grille ? m_grille->Compte() : 0));
}

void TFrmAttribFraisItem::hgAdaptatifMouseDown(int row, int column)
{
    // A press elsewhere than in the presence column, or while the day is closed, changes nothing.
    if (!m_grille || !m_grille->EstPointage() || !hgAdaptatif->isEnabled() ||
        column != hgAdaptatif->findColumn(QLatin1String(kAfColonnePresence)))
        return;
    try {
        m_grille->Bascule(row);
    } catch (const std::exception &e) {
        AfErreur(e);
    }
    // Done after a failure too, so that the picture and the count show what m_grille holds, not
    // what the user tried.
    hgAdaptatif->viewport()->update();
    MontreCompte();
}

void TFrmAttribFraisItem::btnAllCheckClick()
{
    if (!m_grille)
        return;
    try {
        m_grille->ToutCocher();
    } catch (const std::exception &e) {
        AfErreur(e);
    }
    hgAdaptatif->viewport()->update();
    MontreCompte();
}

void TFrmAttribFraisItem::btnAllNoCheckClick()
{
    if (!m_grille)
        return;
    try {
        m_grille->ToutDecocher();
    } catch (const std::exception &e) {
        AfErreur(e);
    }
    hgAdaptatif->viewport()->update();
    MontreCompte();
}

// Returns true when the quantity was accepted, with text replaced by the stored value; false
// refuses the edit.
bool TFrmAttribFraisItem::hgAdaptatifCellEdited(int row, int column, QString &text)
{
    if (!m_grille || !m_grille->EstQuantites())
        return false;
    // Turns the grid column into an item index. With three items in columns 1 to 3, column 3 gives
    // 2, and the name column gives -1.
    const int item = int(hgAdaptatif->columnsOfKind(QLatin1String(kAfColonneItem)).indexOf(column));
    if (item < 0)
        return false;
    TGrilleAdaptative::TSaisie r = TGrilleAdaptative::TSaisie::Refusee;
    try {
        r = m_grille->SaisitQuantite(row, item, text);
    } catch (const std::exception &e) {
        AfErreur(e);
        // After an exception all the quantities are read again from m_grille, so no cell keeps a
        // value that wasn't taken.
        RemplitQuantites();
        MontreCompte();
        return false;
    }
    if (r == TGrilleAdaptative::TSaisie::Refusee)
        return false;
    // The record is read back because it may be gone after the entry; the cell is then emptied.
    const TFraisItemEleve *ligne = m_grille->Quantite(row, item);
    text = ligne ? QString::number(ligne->QTE) : QString();
    MontreCompte();
    return true;
}

int TFrmAttribFraisItem::TopRow() const
{
    // Row 0 is the header.
    return hgAdaptatif->verticalScrollBar()->value() + 1;
}

// Moves one row per wheel event, whatever the size of delta; a positive one goes up. Rows are
// counted with the header as 0, and the last 20 stay in view: 30 pupils make 31 lines, so the top
// stops at 11 and the bar at 10. With 20 pupils or fewer the top stays at 1.
void TFrmAttribFraisItem::Molette(int delta)
{
    const int lignes = hgAdaptatif->rowCount() + 1;
    int haut = TopRow() + (delta <= 0 ? 1 : -1);
    if (lignes >= 21)
        haut = std::min(haut, lignes - 20);
    else
        haut = 1;
    haut = std::max(haut, 1);
    hgAdaptatif->verticalScrollBar()->setValue(haut - 1);
}

bool TFrmAttribFraisItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == hgAdaptatif->viewport() && event->type() == QEvent::Wheel) {
        Molette(static_cast<QWheelEvent *>(event)->angleDelta().y());
        // Returning true stops the grid from scrolling a second time by its own rule.
        return true;
    }
    if (watched == hgAdaptatif && event->type() == QEvent::KeyPress && m_grille && m_grille->EstQuantites()) {
        // Digits, backspace and Enter; the arrows still move.
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        const bool chiffre = text.size() == 1 && text.at(0).isDigit();
        // Keys without printable text pass, which covers arrows, Tab and control combinations. So
        // "5" goes on to the grid, while "a" or "-" is swallowed.
        const bool passe = chiffre || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Return ||
                           key->key() == Qt::Key_Enter || text.isEmpty() || !text.at(0).isPrint();
        if (!passe)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFrmAttribFraisItem::customEvent(QEvent *event)
{
    auto *m = dynamic_cast<TWindowMessage *>(event);
    if (!m || !m_grille)
        return QWidget::customEvent(event);
    // Pupil and class messages share one path, and do nothing unless their parameter yields a
    // class. New rows come first, then the fee is applied again to fill them.
    switch (static_cast<int>(event->type())) {
    case MSG_ELEVE_SELECTIONNE:
    case MSG_CLASSE_SELECTIONNEE:
        if (TClasse *classe = m->LParamAs<TClasse>()) {
            m_classe = classe;
            RemplitLignes(classe);
            if (m_grille->Frais())
                AppliqueSelection();
        }
        break;
    case MSG_GROUPE_SELECTIONNE:
        RemplitGroupe();
        if (m_grille->Frais())
            AppliqueSelection();
        else
            ConstruitColonnes();
        break;
    default:
        QWidget::customEvent(event);
        break;
    }
}

namespace {

// Init comes before show because showEvent returns at once while there is no school or m_grille.
void AfDocke(TFrmMain &main, int professeurId)
{
    if (!main.DockModuleForm([](QWidget *parent) { return new TFrmAttribFraisItem(parent); }, 0))
        return;
    auto *form = qobject_cast<TFrmAttribFraisItem *>(main.DockedForm());
    if (!form)
        return;
    form->Init(main.Ecole(), professeurId, main.ClasseSelectionnee());
    form->show();
}

} // namespace

void InstallAttribFraisItemCommand()
{
    // The secretariat's, and a teacher's own for the fees naming him.
    const struct
    {
        int module;
        const char *nom;
        bool professeur;
    } commandes[] = {
        {int(ModulesDroits.indexOf(QStringLiteral("Frais Scolaire"))), "btnAttribFraisItem", false},
        {kModuleProfesseur, "btnAttribFraisItemProfesseur", true}};
    for (const auto &d : commandes) {
        TModuleCommand c;
        c.Module = d.module;
        c.ObjectName = QLatin1String(d.nom);
        c.Caption = QStringLiteral("Attribution des frais adaptatifs");
        c.Visible = [](const TFrmMain &) { return GlobalParams.FRAIS_ADAP; };
        // Copied to a local so that the action keeps its own value once the loop and its array are
        // gone.
        const bool professeur = d.professeur;
        c.Action = [professeur](TFrmMain &main) {
            // A negative teacher id is brought to 0, the value that stands for no teacher: -1
            // gives 0, 12 stays 12.
            AfDocke(main, professeur ? std::max(main.ProfesseurId(), 0) : 0);
        };
        RegisterModuleCommand(std::move(c));
    }
}
