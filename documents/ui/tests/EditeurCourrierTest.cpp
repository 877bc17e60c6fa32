/*
 * Drives the letter editor through its own widgets and checks the resulting text and tool states.
 * One test picks entries of the field list and looks at what lands in the document; the other
 * moves the caret and checks that the bold and size tools follow while the document stays
 * unmodified. Texts are short and fixed, so the character positions in the tables can be counted
 * by hand.
 */
#include "documents/ui/EditeurCourrier.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextEdit>

namespace {

// Each pair is the label shown and the text inserted. An entry with an empty second part is a
// heading: choosing it must leave the letter alone.
const QList<QPair<QString, QString>> kChamps = {
    {QStringLiteral("Élève"), QString()},
    {QStringLiteral("Prénom de l'élève"), QStringLiteral("[Prenom]")},
    {QStringLiteral("Nom de l'élève"), QStringLiteral("[NomEleve]")},
};

// "Cher Jean Dupont," with `debut`..`fin` selected.
void Selectionne(TEditeurCourrier &e, int debut, int fin)
{
    // "Cher " takes positions 0 to 4, so 5 to 9 covers "Jean", and 16 lies between "Dupont" and
    // the comma.
    e.reDocument->setPlainText(QStringLiteral("Cher Jean Dupont,"));
    QTextCursor c(e.reDocument->document());
    c.setPosition(debut);
    // The first setPosition moves the anchor too; KeepAnchor leaves it at `debut` and so creates
    // the selection. Equal positions give a bare caret.
    c.setPosition(fin, QTextCursor::KeepAnchor);
    e.reDocument->setTextCursor(c);
}

TEST(EditeurCourrier, FieldReplacesTheSelectionAndHeadingsOrReadingInsertNothing)
{
    struct Cas
    {
        const char *nom;
        bool lecture;
        int debut, fin;
        QString libelle;
        const char *attendu;
    } cas[] = {
        {"selection replaced", false, 5, 9, QStringLiteral("Prénom de l'élève"), "Cher [Prenom] Dupont,"},
        {"caret inserts", false, 16, 16, QStringLiteral("Nom de l'élève"), "Cher Jean Dupont[NomEleve],"},
        {"heading", false, 5, 9, QStringLiteral("Élève"), "Cher Jean Dupont,"},
        {"reading", true, 5, 9, QStringLiteral("Prénom de l'élève"), "Cher Jean Dupont,"},
    };
    for (const Cas &c : cas) {
        SCOPED_TRACE(c.nom);
        TEditeurCourrier e;
        e.SetChamps(kChamps);
        e.SetLectureSeule(c.lecture);
        EXPECT_EQ(e.cmbChamps->isEnabled(), !c.lecture);
        Selectionne(e, c.debut, c.fin);
        const int index = e.cmbChamps->findText(c.libelle);
        ASSERT_GE(index, 0);
        e.cmbChamps->setCurrentIndex(index);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
        // emits it. This also reaches the editor in the reading case, where the box is disabled.
        Q_EMIT e.cmbChamps->activated(index);
        EXPECT_EQ(e.reDocument->toPlainText(), QString::fromUtf8(c.attendu));
        // The list returns to no choice even when nothing was inserted, so the same field can be
        // picked twice in a row.
        EXPECT_EQ(e.cmbChamps->currentIndex(), -1);
    }
}

// Moving the caret over differently formatted runs moves the tools only:
// nothing is written into the text.
TEST(EditeurCourrier, ToolsFollowTheCaretWithoutWriting)
{
    TEditeurCourrier e;
    e.SetLectureSeule(false);
    // The default size of 10 is what the table expects at the unformatted positions 1 and 3.
    e.reDocument->document()->setDefaultFont(QFont(QStringLiteral("Tahoma"), 10));
    e.reDocument->setPlainText(QStringLiteral("Madame Dupont"));
    QTextCursor c(e.reDocument->document());
    // "Madame " is seven characters long, so 7 to 13 is exactly "Dupont".
    c.setPosition(7);
    c.setPosition(13, QTextCursor::KeepAnchor);
    QTextCharFormat gras;
    gras.setFontWeight(QFont::Bold);
    gras.setFontPointSize(16);
    c.mergeCharFormat(gras);
    // Preparing the text counts as editing. Clearing the undo stacks and the modified flag here
    // means that the checks after the loop see only what the caret moves did.
    e.reDocument->document()->clearUndoRedoStacks();
    e.reDocument->document()->setModified(false);

    struct Cas
    {
        int position;
        bool gras;
        int taille;
    } cas[] = {{10, true, 16}, {3, false, 10}, {12, true, 16}, {1, false, 10}};
    // The places alternate between bold and plain, so each move has to change the tools; a tool
    // that kept its previous state would fail.
    for (const Cas &k : cas) {
        SCOPED_TRACE(k.position);
        QTextCursor at = e.reDocument->textCursor();
        at.setPosition(k.position);
        e.reDocument->setTextCursor(at);
        EXPECT_EQ(e.actGras->isChecked(), k.gras);
        EXPECT_EQ(e.edtTaille->value(), k.taille);
    }
    EXPECT_FALSE(e.reDocument->document()->isModified());
    EXPECT_FALSE(e.reDocument->document()->isUndoAvailable());
    QTextCursor debut(e.reDocument->document());
    debut.setPosition(2);
    EXPECT_NE(debut.charFormat().fontWeight(), QFont::Bold);
}

} // namespace
