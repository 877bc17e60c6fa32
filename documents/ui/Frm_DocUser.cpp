/*
 * Edits the rich-text documents of the user collection in a window with a tree on the left and a
 * text editor on the right, and builds their print preview. Showing the window makes a fresh
 * collection and builds the tree; the current node then decides what the editor, the options and
 * the field picker hold. One state (reading, new, editing) rules which controls are open, and the
 * tree is locked outside reading, so the current node stays the target of a save. Saving writes
 * the document's row first and its text second. The preview is built from the controls as they
 * stand, saved or not.
 */
#include "documents/ui/Frm_DocUser.h"

#include "core/ConstantLists.h"
#include "core/GlobalRecords.h"
#include "core/base/Clock.h"
#include "core/base/Messages.h"
#include "core/ui/LargeurColonne.h"
#include "documents/Class_DocUsers.h"
#include "documents/ui/ApercuCourrier.h"
#include "documents/ui/EditeurCourrier.h"
#include "documents/ui/OrdreVirement.h"
#include "documents/ui/TRapport.h"
#include "platform/DbError.h"
#include "platform/rtf/RtfWriter.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The typing colour 38399: 0x0095FF, a Windows colour (blue, green, red).
const QColor kDocUserCouleurFrappe(0xFF, 0x95, 0x00);
// Heights of pnlHaut: 30 leaves room for the row of fields alone, 100 adds the options under it
// while a document is edited.
constexpr int kDocUserHautLecture = 30;
constexpr int kDocUserHautEdition = 100;

// Report views are placed in report units, so sizes thought out in millimetres pass through here:
// 29 becomes 29 * kReportUnitsPerMm.
double DocUserMm(double mm)
{
    return mm * kReportUnitsPerMm;
}

// Draws the tree's icons in code. The coordinates fall on halves because a pen one pixel wide is
// centred on its line: at 1.5 it covers pixel 1 exactly, where 1.0 would smear over two pixels
// with antialiasing on.
QIcon DocUserIcone(bool mail)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (mail) {
        // An envelope.
        p.setPen(QPen(QColor(40, 90, 160), 1));
        p.setBrush(QColor(225, 236, 250));
        p.drawRect(QRectF(1.5, 3.5, 13, 9));
        QPainterPath flap;
        flap.moveTo(1.5, 3.5);
        flap.lineTo(8, 9);
        flap.lineTo(14.5, 3.5);
        p.setBrush(Qt::NoBrush);
        p.drawPath(flap);
    } else {
        // A sheet with its folded corner and lines of text.
        QPainterPath sheet;
        sheet.moveTo(3.5, 1.5);
        sheet.lineTo(10, 1.5);
        sheet.lineTo(12.5, 4);
        sheet.lineTo(12.5, 14.5);
        sheet.lineTo(3.5, 14.5);
        sheet.closeSubpath();
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(Qt::white);
        p.drawPath(sheet);
        p.drawLine(QPointF(10, 1.5), QPointF(10, 4));
        p.drawLine(QPointF(10, 4), QPointF(12.5, 4));
        p.setPen(QPen(QColor(150, 150, 150), 1));
        for (double y : {6.5, 8.5, 10.5, 12.5})
            p.drawLine(QPointF(5, y), QPointF(11, y));
    }
    return QIcon(pixmap);
}

} // namespace

// Bands are appended in order: the letterhead or the transfer form, if the model has one, then the
// letter itself. Vierge matches neither test and gets the letter's band alone.
QByteArray DocUserPreviewTemplate(TDocUserModele modele)
{
    QList<TReportBand> bands;
    if (modele == TDocUserModele::EnTete) {
        TReportBand head = BandeEnTeteEcole(32);
        TReportView rule;
        rule.kind = TViewKind::Line;
        rule.name = QStringLiteral("Filet");
        // A rectangle without height makes a horizontal line, 180 mm wide and 29 mm down.
        rule.rect = QRectF(0, DocUserMm(29), DocUserMm(180), 0);
        head.views.append(rule);
        bands.append(head);
    }
    if (modele == TDocUserModele::Virement)
        bands.append(BandeOrdreVirement(QStringLiteral("VIREMENT"), false));

    // The address lines start at 5, 11 and 17 and are 6 high, so they stack without a gap. They
    // begin at 100 and are 80 wide, ending at 180 like the date line below them.
    TReportBand body = BandeCourrier(70);
    body.views.append(MemoApercuCourrier(QStringLiteral("CoordonneeNom"), 100, 5, 80, 6,
                                         QStringLiteral("[PrenomResponsable] [NomResponsable]")));
    body.views.append(
        MemoApercuCourrier(QStringLiteral("CoordonneeRue"), 100, 11, 80, 6, QStringLiteral("[Adresse]")));
    body.views.append(MemoApercuCourrier(QStringLiteral("CoordonneeLocalite"), 100, 17, 80, 6,
                                         QStringLiteral("[CodePostal] [Localite]")));
    body.views.append(MemoApercuCourrier(QStringLiteral("Date"), 0, 30, 180, 6,
                                         QStringLiteral("[LocaliteEcole], le [DateJour]"), 10, false,
                                         Qt::AlignRight));
    body.views.append(TexteApercuCourrier(25));
    bands.append(body);
    return ModeleApercuCourrier(bands);
}

TFrmDocUser::TFrmDocUser(QWidget *parent)
    : QWidget(parent), tvDocuments(new QTreeWidget(this)), pnlHaut(new QWidget(this)),
      pnlOptions(new QWidget(pnlHaut)), lblLibelle(new QLabel(QStringLiteral("Libellé :"), pnlOptions)),
      edtLibelle(new QLineEdit(pnlOptions)),
      cbEnTete(new QCheckBox(QStringLiteral("Imprimer sur le papier à en-tête de l'école"), pnlOptions)),
      lblTypeEnvoi(new QLabel(QStringLiteral("Mode d'envoi :"), pnlOptions)),
      cmbTypeEnvoi(new QComboBox(pnlOptions)),
      cbAdresse(new QCheckBox(QStringLiteral("Imprimer l'adresse de l'élève ou du responsable"), pnlOptions)),
      cbVirement(new QCheckBox(QStringLiteral("Afficher le bulletin de virement"), pnlOptions)),
      edCourrier(new TEditeurCourrier(this))
{
    setObjectName(QStringLiteral("FrmDocUser"));
    setWindowTitle(QStringLiteral("Gestion des documents types"));

    tvDocuments->setObjectName(QStringLiteral("tvDocuments"));
    tvDocuments->setHeaderHidden(true);
    tvDocuments->setColumnCount(1);
    tvDocuments->setFixedWidth(260);
    tvDocuments->setIconSize(QSize(16, 16));

    pnlHaut->setObjectName(QStringLiteral("pnlHaut"));
    pnlOptions->setObjectName(QStringLiteral("pnlOptions"));
    lblLibelle->setObjectName(QStringLiteral("lblLibelle"));
    lblLibelle->setBuddy(edtLibelle);
    edtLibelle->setObjectName(QStringLiteral("edtLibelle"));
    LieAColonne(edtLibelle, QStringLiteral("DOCUMENT_USER"), QStringLiteral("LIBELLE"));
    cbEnTete->setObjectName(QStringLiteral("cbEnTete"));
    lblTypeEnvoi->setObjectName(QStringLiteral("lblTypeEnvoi"));
    lblTypeEnvoi->setBuddy(cmbTypeEnvoi);
    cmbTypeEnvoi->setObjectName(QStringLiteral("cmbTypeEnvoi"));
    // The order matters: the item's index is compared with kDocUserCourrier and kDocUserMail and
    // stored from them, so letter must stay first and mail second.
    cmbTypeEnvoi->addItems({QStringLiteral("Courrier"), QStringLiteral("Mail")});
    cbAdresse->setObjectName(QStringLiteral("cbAdresse"));
    cbVirement->setObjectName(QStringLiteral("cbVirement"));

    auto *champs = new QHBoxLayout;
    champs->setContentsMargins(4, 2, 4, 2);
    // The editor's row of fields goes into pnlHaut and not into pnlOptions, so it stays in view
    // when SetEtat hides the options.
    champs->addWidget(edCourrier->pnlChamps, 1);
    auto *options = new QGridLayout(pnlOptions);
    options->setContentsMargins(4, 0, 4, 0);
    options->setVerticalSpacing(2);
    options->addWidget(lblLibelle, 0, 0);
    options->addWidget(edtLibelle, 0, 1, 1, 3);
    options->addWidget(cbEnTete, 1, 0, 1, 2);
    options->addWidget(lblTypeEnvoi, 1, 2);
    options->addWidget(cmbTypeEnvoi, 1, 3);
    options->addWidget(cbAdresse, 2, 0, 1, 2);
    options->addWidget(cbVirement, 2, 2, 1, 2);
    options->setColumnStretch(1, 1);
    auto *haut = new QVBoxLayout(pnlHaut);
    haut->setContentsMargins(0, 0, 0, 0);
    haut->setSpacing(0);
    haut->addLayout(champs);
    haut->addWidget(pnlOptions);
    // Takes up the spare height, so the rows keep to the top of a panel whose height is fixed.
    haut->addStretch();

    FormatDeFrappeInitial();

    auto *droite = new QVBoxLayout;
    droite->setContentsMargins(0, 0, 0, 0);
    droite->setSpacing(2);
    droite->addWidget(pnlHaut);
    droite->addWidget(edCourrier, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(tvDocuments);
    layout->addLayout(droite, 1);

    // Every change of node, by mouse or keyboard, fills the right-hand side. Code that moves the
    // selection for its own ends blocks the tree's signals and calls AfficheNoeud itself if
    // needed.
    connect(tvDocuments, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { AfficheNoeud(current); });
    // The activated signal comes from the user's choice only, not from setCurrentIndex, so code
    // that sets the mode must call MajOptions itself.
    connect(cmbTypeEnvoi, &QComboBox::activated, this, [this] { MajOptions(); });
    // Comes last, as it sets up the widgets and the editor made above.
    SetEtat(etLecture);
}

TFrmDocUser::~TFrmDocUser()
{
    // Runs while m_docs is still alive, since members are destroyed after this body: the draft has
    // to leave the collection before it is deleted.
    AbandonneNouveau();
}

// ---- Tree

int TFrmDocUser::CategorieSelectionnee() const
{
    const QTreeWidgetItem *item = tvDocuments->currentItem();
    if (!item)
        return -1;
    // The tree has two levels, so a node without a parent is a category and any other is a
    // document directly under one.
    const QTreeWidgetItem *root = item->parent() ? item->parent() : item;
    return root->data(0, kRoleCategorie).toInt();
}

TDocUser *TFrmDocUser::DocumentSelectionne() const
{
    const QTreeWidgetItem *item = tvDocuments->currentItem();
    if (!item || !item->parent() || !m_docs)
        return nullptr;
    // The node keeps only the identifier and the document is looked up each time. Do not hold the
    // result across a replacement of m_docs, as in showEvent, Annuler or a failed deletion.
    return m_docs->FindById(item->data(0, kRoleDocument).toInt());
}

QTreeWidgetItem *TFrmDocUser::NoeudDocument(int documentId) const
{
    for (int i = 0; i < tvDocuments->topLevelItemCount(); ++i) {
        QTreeWidgetItem *root = tvDocuments->topLevelItem(i);
        for (int k = 0; k < root->childCount(); ++k)
            if (root->child(k)->data(0, kRoleDocument).toInt() == documentId)
                return root->child(k);
    }
    return nullptr;
}

void TFrmDocUser::ConstruitArbre(int documentId, int categorie, bool affiche)
{
    static const QIcon lettre = DocUserIcone(false);
    static const QIcon courriel = DocUserIcone(true);
    // Clearing the tree and setting the current node would each call AfficheNoeud, in the midst of
    // the rebuild. The signals stay blocked until the selection is final, and the caller decides
    // whether it is shown.
    QSignalBlocker quiet(tvDocuments);
    tvDocuments->clear();
    QTreeWidgetItem *selected = nullptr;
    for (int c = 0; c < kDocUserCategories; ++c) {
        // These two categories appear only when their project setting is on; the others are listed
        // whatever the settings.
        if ((c == dcLumeval && !GlobalParams.PRJ_MAIL2) || (c == dcActivites && !GlobalParams.PRJ_ACTIVI))
            continue;
        auto *root = new QTreeWidgetItem(tvDocuments, {DocUserCategoryLabel(c)});
        QFont bold = root->font(0);
        bold.setBold(true);
        root->setFont(0, bold);
        // The node knows its category: a label would say nothing of the
        // categories that have no reserved documents.
        root->setData(0, kRoleCategorie, c);
        TDocUserLines lines;
        if (m_docs)
            m_docs->ListByType(c, lines);
        for (const auto &[label, doc] : std::as_const(lines)) {
            // A document with another send mode gets no node, so NoeudDocument returns null for it
            // although the collection holds it.
            if (doc->TypeEnvoi != kDocUserCourrier && doc->TypeEnvoi != kDocUserMail)
                continue;
            auto *node = new QTreeWidgetItem(root, {label});
            node->setToolTip(0, label); // the tree is narrower than most labels
            node->setIcon(0, doc->TypeEnvoi == kDocUserMail ? courriel : lettre);
            node->setData(0, kRoleDocument, doc->Id);
            node->setData(0, kRoleTypeEnvoi, doc->TypeEnvoi);
            if (doc->Id == documentId)
                selected = node;
        }
    }
    // Removes the categories left without documents. Going from the last to the first keeps the
    // indexes still to visit valid: taking out number 2 does not move 0 and 1.
    for (int i = tvDocuments->topLevelItemCount() - 1; i >= 0; --i)
        if (tvDocuments->topLevelItem(i)->childCount() == 0)
            delete tvDocuments->takeTopLevelItem(i);
    // Falls back on the category only when the document was not found. With -1 for both, as on
    // first showing, nothing matches and the tree ends up with no current node.
    for (int i = 0; i < tvDocuments->topLevelItemCount() && !selected; ++i)
        if (tvDocuments->topLevelItem(i)->data(0, kRoleCategorie).toInt() == categorie)
            selected = tvDocuments->topLevelItem(i);
    tvDocuments->setCurrentItem(selected);
    quiet.unblock();
    if (affiche)
        AfficheNoeud(selected);
}

void TFrmDocUser::ReconstruitArbre(int documentId, int categorie, bool affiche)
{
    // Noted by category and not by node, as the rebuild deletes the nodes.
    QList<int> ouvertes;
    for (int i = 0; i < tvDocuments->topLevelItemCount(); ++i)
        if (tvDocuments->topLevelItem(i)->isExpanded())
            ouvertes << tvDocuments->topLevelItem(i)->data(0, kRoleCategorie).toInt();
    ConstruitArbre(documentId, categorie, affiche);
    for (int i = 0; i < tvDocuments->topLevelItemCount(); ++i) {
        QTreeWidgetItem *root = tvDocuments->topLevelItem(i);
        // The category of the selected document is opened too, even if it was closed. When the
        // category itself is selected, indexOfChild gives -1 and it merely keeps its former state.
        root->setExpanded(ouvertes.contains(root->data(0, kRoleCategorie).toInt()) ||
                          root->indexOfChild(tvDocuments->currentItem()) >= 0);
    }
}

void TFrmDocUser::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A text being edited is never thrown away by the window showing again.
    if (m_etat != etLecture)
        return;
    // A new collection at each showing, so the tree starts from the documents as they are now.
    // Pointers into the former one end here.
    m_docs = std::make_unique<TDocUsers>();
    ConstruitArbre(-1, -1, true);
    tvDocuments->expandAll();
    // Posted rather than called, so that customEvent judges the tree's height once the window has
    // been shown. Qt owns and frees a posted event.
    QCoreApplication::postEvent(this, new TWindowMessage(MSG_FENETRE_6047));
}

void TFrmDocUser::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    if (!event->isAccepted())
        return;
    // The draft goes first, while the collection it may belong to still exists; m_docs is released
    // last.
    AbandonneNouveau();
    SetEtat(etLecture);
    {
        // Without this, clearing would call AfficheNoeud for nodes that are going away.
        QSignalBlocker quiet(tvDocuments);
        tvDocuments->clear();
    }
    m_docs.reset();
}

// ---- Showing a node

void TFrmDocUser::AfficheNoeud(QTreeWidgetItem *item)
{
    // `item` must be the tree's current node or null: the category and the document are read from
    // the selection, not from the argument.
    const int categorie = item ? CategorieSelectionnee() : -1;
    RemplitChamps(categorie);
    const TDocUser *doc = DocumentSelectionne();
    // A category node has no document, so the controls show blanks and defaults: no label, no
    // ticks, send mode letter.
    edtLibelle->setText(doc ? doc->Libelle : QString());
    cbEnTete->setChecked(doc && doc->EnTete);
    cmbTypeEnvoi->setCurrentIndex(doc && doc->TypeEnvoi == kDocUserMail ? kDocUserMail : kDocUserCourrier);
    cbAdresse->setChecked(doc && doc->Adresse);
    cbVirement->setChecked(doc && doc->Virement);
    ChargeTexte(doc);
    MajOptions();
}

void TFrmDocUser::ChargeTexte(const TDocUser *doc)
{
    const QByteArray rtf = doc ? doc->GetContent() : QByteArray();
    // Kept exactly as read from the document, not as the editor would write it, because
    // Enregistrer passes it on as the text the user started from.
    m_texteAffiche = rtf;
    edCourrier->ChargeTexte(rtf, doc ? QStringLiteral("Le texte du document « %1 »").arg(doc->Libelle)
                                     : QString());
    edCourrier->reDocument->moveCursor(QTextCursor::Start);
    // An empty editor types as the window does at its start.
    if (edCourrier->reDocument->document()->isEmpty())
        FormatDeFrappeInitial();
    edCourrier->MajOutils();
}

void TFrmDocUser::RemplitChamps(int categorie)
{
    QList<QPair<QString, QString>> champs;
    for (const TDocUserField &f : DocUserFieldPicker(categorie))
        champs.append({f.label, f.field});
    edCourrier->SetChamps(champs);
}

// ---- Editing states

void TFrmDocUser::SetEtat(TEtat etat)
{
    // Set before anything else, as MajOptions at the end reads it.
    m_etat = etat;
    const bool edition = etat != etLecture;
    // Enregistrer finds its document and category through the current node, so the selection must
    // not move during editing.
    tvDocuments->setEnabled(!edition);
    pnlHaut->setFixedHeight(edition ? kDocUserHautEdition : kDocUserHautLecture);
    pnlOptions->setVisible(edition);
    edtLibelle->setReadOnly(!edition);
    cbEnTete->setEnabled(edition);
    edCourrier->SetLectureSeule(!edition);
    MajOptions();
}

// The address and transfer form are a letter's; the send mode is chosen
// only for a document of the school's being edited.
void TFrmDocUser::MajOptions()
{
    const bool edition = m_etat != etLecture;
    // Three cases for the send mode: open for a new document, open for an edited one that is not
    // reserved, closed for a reserved one and in reading. A box that is disabled keeps its tick,
    // and Enregistrer stores it as it stands.
    const TDocUser *doc = m_etat == etModification ? DocumentSelectionne() : nullptr;
    const bool courrier = cmbTypeEnvoi->currentIndex() == kDocUserCourrier;
    cmbTypeEnvoi->setEnabled(m_etat == etNouveau || (doc && !doc->Systeme));
    cbAdresse->setEnabled(edition && courrier);
    cbVirement->setEnabled(edition && courrier);
}

void TFrmDocUser::FormatDeFrappeInitial()
{
    QTextCharFormat format;
    format.setFontFamilies({QStringLiteral("Tahoma")});
    format.setFontPointSize(10);
    format.setForeground(kDocUserCouleurFrappe);
    // Two settings for two uses: the default font serves text that has no format of its own, the
    // character format what is typed next at the cursor.
    edCourrier->reDocument->document()->setDefaultFont(QFont(QStringLiteral("Tahoma"), 10));
    edCourrier->reDocument->setCurrentCharFormat(format);
    edCourrier->MajOutils();
}

void TFrmDocUser::AbandonneNouveau()
{
    // A draft exists only between a first save that failed and a later success, cancel or closing.
    // Before the first save there is nothing to free.
    if (!m_nouveau)
        return;
    // Never stored: out of the collection, which does not free it then.
    if (m_docs)
        m_docs->Detach(m_nouveau);
    delete m_nouveau;
    m_nouveau = nullptr;
}

void TFrmDocUser::Nouveau()
{
    if (m_etat != etLecture)
        return;
    const int categorie = CategorieSelectionnee();
    if (categorie < 0) {
        ShowWarning(QStringLiteral("Veuillez sélectionner une catégorie dans la liste de gauche."));
        return;
    }
    // Only these two categories accept documents added by the user.
    if (categorie != dcInscription && categorie != dcFraisScolaire) {
        ShowWarning(
            QStringLiteral("L'ajout de nouveau document ne s'applique que pour le module inscription."));
        return;
    }
    // The new document belongs to the category: its node is the one selected.
    if (QTreeWidgetItem *item = tvDocuments->currentItem(); item && item->parent()) {
        // The move to the category must not refill the controls through AfficheNoeud, so the field
        // picker is brought up to date by hand and the rest is reset below.
        QSignalBlocker quiet(tvDocuments);
        tvDocuments->setCurrentItem(item->parent());
        RemplitChamps(categorie);
    }
    edtLibelle->clear();
    cbEnTete->setChecked(true);
    cmbTypeEnvoi->setCurrentIndex(kDocUserCourrier);
    cbAdresse->setChecked(false);
    cbVirement->setChecked(false);
    edCourrier->reDocument->clear();
    // Undo must not bring back the text of the document shown before.
    edCourrier->reDocument->document()->clearUndoRedoStacks();
    FormatDeFrappeInitial();
    SetEtat(etNouveau);
    edtLibelle->setFocus();
}

void TFrmDocUser::Modifier()
{
    if (m_etat != etLecture)
        return;
    if (!DocumentSelectionne()) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un document."));
        return;
    }
    // The text and options are already on screen since the node was selected, so only the state
    // changes.
    SetEtat(etModification);
    edCourrier->reDocument->setFocus();
}

void TFrmDocUser::Enregistrer()
{
    if (m_etat == etLecture || !m_docs)
        return;
    if (edtLibelle->text().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("Veuillez indiquer un libellé pour votre document"));
        edtLibelle->setFocus();
        return;
    }
    // The draft of a failed first save is used again, so trying three times still makes one
    // document and not three.
    TDocUser *doc = m_etat == etNouveau ? m_nouveau : DocumentSelectionne();
    if (m_etat == etNouveau && !doc)
        doc = m_nouveau = new TDocUser;
    if (!doc)
        return;
    doc->Libelle = edtLibelle->text();
    // The tree is locked, so this is the category the editing began in. For a new document the
    // current node is the category itself.
    doc->TypeDoc = CategorieSelectionnee();
    doc->EnTete = cbEnTete->isChecked();
    doc->Adresse = cbAdresse->isChecked();
    doc->Virement = cbVirement->isChecked();
    // The school's documents go as chosen; the reserved ones keep theirs,
    // which the modules that send them rely on.
    if (!doc->Systeme)
        doc->TypeEnvoi = cmbTypeEnvoi->currentIndex() == kDocUserMail ? kDocUserMail : kDocUserCourrier;
    // The row is stored before the text: the rebuilt tree looks for the document by its
    // identifier, and the text is saved on the same object afterwards.
    m_docs->Add(doc);
    try {
        m_docs->Save();
    } catch (const EDistributor &e) {
        // Editing goes on: the user may try again or cancel.
        ShowError(e.Message());
        return;
    }
    // Stored: from now on it is an edited document of the tree (rebuilt for
    // a renamed one too, the tree keeping the labels' order).
    m_nouveau = nullptr;
    // The last argument is false so that the editor keeps the user's text, which is not stored
    // yet; showing the node would load the stored text over it.
    ReconstruitArbre(doc->Id, doc->TypeDoc, false);
    try {
        doc->SaveEditedContent(m_texteAffiche, WriteRtf(*edCourrier->reDocument->document()));
    } catch (const EDistributor &e) {
        ShowError(e.Message());
        // The row is stored by now, so the state becomes editing even for a document that was new:
        // the next save takes the tree's document instead of making another.
        SetEtat(etModification);
        return;
    } catch (const EDatabaseError &e) {
        // Only a row changed by someone else is dealt with here; other database errors go up to
        // the caller.
        if (e.Kind() != DbErrorKind::RowChanged)
            throw;
        // Another workstation's text stays; the user's is still in the editor.
        ShowError(e.Message());
        SetEtat(etModification);
        return;
    }
    SetEtat(etLecture);
    // Loads the document again, which also renews m_texteAffiche, so a further edit starts from
    // the text just saved.
    AfficheNoeud(tvDocuments->currentItem());
}

void TFrmDocUser::Supprimer()
{
    if (m_etat != etLecture || !m_docs)
        return;
    TDocUser *doc = DocumentSelectionne();
    if (!doc) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un document."));
        return;
    }
    // Tested before asking for confirmation: a reserved document cannot be deleted whatever the
    // answer.
    if (doc->Systeme) {
        ShowWarning(QStringLiteral("Impossible de supprimer ce document.\nCe document est indispensable au "
                                   "fonctionnement du module."));
        return;
    }
    if (!ConfirmDeletion())
        return;
    try {
        m_docs->Remove(doc);
        m_docs->Save();
    } catch (const EDistributor &e) {
        ShowError(e.Message());
        // The collection still carries the removal that failed, so it is replaced by a fresh one.
        // The category is worked out before the call, while the old tree is still there.
        m_docs = std::make_unique<TDocUsers>();
        ReconstruitArbre(-1, CategorieSelectionnee(), true);
        return;
    }
    // `doc` is not used after the removal. The category's node stays even if this was its last
    // document; the next rebuild drops it.
    delete tvDocuments->currentItem();
    // Shows whatever node is current now, or blanks when there is none.
    AfficheNoeud(tvDocuments->currentItem());
}

void TFrmDocUser::Annuler()
{
    if (m_etat == etLecture)
        return;
    // Drops the draft before the state returns to reading. Its category is the current node, so
    // the code below finds no document and shows the category.
    AbandonneNouveau();
    SetEtat(etLecture);
    // The stored label, options and text again; a save that failed changed
    // the item: it is read again.
    if (const TDocUser *doc = DocumentSelectionne(); doc && doc->State != osNoChange) {
        // Copied out because `doc` goes away with the collection replaced two lines below.
        const int id = doc->Id;
        const int categorie = CategorieSelectionnee();
        m_docs = std::make_unique<TDocUsers>();
        ReconstruitArbre(id, categorie, true);
        return;
    }
    AfficheNoeud(tvDocuments->currentItem());
}

// ---- Preview

std::unique_ptr<TRapport2> TFrmDocUser::PrepareApercu()
{
    // The text, label and ticks come from the controls, so unsaved changes show in the preview. A
    // new document has no object to read and is accepted through its state, with identifier 0.
    const int categorie = CategorieSelectionnee();
    const TDocUser *doc = DocumentSelectionne();
    if (categorie < 0 || (!doc && m_etat != etNouveau)) {
        ShowWarning(QStringLiteral("Veuillez sélectionner un document."));
        return nullptr;
    }
    TDocUserModele modele;
    // The letterhead box counts only for the first four categories. The next three take the
    // template with the transfer form, whatever cbEnTete and cbVirement say.
    switch (categorie) {
    case dcInscription:
    case dcDiscipline:
    case dcLumeval:
    case dcActivites:
        modele = cbEnTete->isChecked() ? TDocUserModele::EnTete : TDocUserModele::Vierge;
        break;
    case dcRepas:
    case dcFraisScolaire:
    case dcGarderies:
        modele = TDocUserModele::Virement;
        break;
    default:
        ShowInfo(QStringLiteral("Les documents de la catégorie « %1 » n'ont pas de modèle d'aperçu.")
                     .arg(DocUserCategoryLabel(categorie)));
        return nullptr;
    }
    // Read once, so that the fields and both sets of variables bear the same date even if midnight
    // passes meanwhile.
    const TDateTime today = Clock::Today();
    std::unique_ptr<TRapport2> rapport = ApercuCourrier(
        DocUserPreviewTemplate(modele), *edCourrier->reDocument->document(), edtLibelle->text(),
        DocUserPreviewFields(doc ? doc->Id : 0, cbAdresse->isChecked(), today));
    for (const auto &[name, value] : DocUserTransferFormVariables(today))
        rapport->SetVariable(name, value);
    for (const auto &[name, value] : DocUserSchoolVariables(today))
        rapport->SetVariable(name, value);
    rapport->SetPicture(GlobalParams.Logo);
    return rapport;
}

void TFrmDocUser::Apercu()
{
    // On null, PrepareApercu has already told the user why.
    if (std::unique_ptr<TRapport2> rapport = PrepareApercu())
        rapport->ShowReport();
}

void TFrmDocUser::customEvent(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(MSG_FENETRE_6047)) {
        // Opened whole unless that needs a scroll bar.
        tvDocuments->doItemsLayout();
        if (tvDocuments->verticalScrollBar()->maximum() > 0)
            tvDocuments->collapseAll();
        return;
    }
    // The toolbar's commands are tried here first; what is not one of them goes to the base class.
    if (!CommandeBarreCourrier(*this, event))
        QWidget::customEvent(event);
}

void RegisterDocUserCommand()
{
    TModuleCommand command;
    command.Module = int(ModulesDroits.indexOf(QStringLiteral("Etablissement")));
    command.ObjectName = QStringLiteral("btnGestionDocumentsTypes");
    command.Caption = QStringLiteral("Gestion des documents types");
    // A function and not a value: the setting is read when the button's visibility is asked for,
    // not at registration.
    command.Visible = [](const TFrmMain &) { return GlobalParams.PRJ_DOCUSE; };
    command.Action = [](TFrmMain &main) {
        main.DockModuleForm([](QWidget *parent) { return new TFrmDocUser(parent); }, 0);
        // Showing the docked form runs showEvent, which loads the documents; until then the window
        // is empty.
        if (QWidget *form = main.DockedForm())
            form->show();
    };
    RegisterModuleCommand(std::move(command));
}
