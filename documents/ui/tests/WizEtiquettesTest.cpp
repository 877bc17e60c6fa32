/*
 * Drives the label wizard through its real widgets, next to the labels window that builds its
 * previews. The fixture loads one format into the wizard by address, so edits stay in the widgets
 * until a save or Finish writes them out, and previews are counted by a handler instead of being
 * displayed. Two groups of tests call the millimetre functions alone; the others set texts, click
 * buttons or send events, then read widgets, the saved format or the last report. Page numbers are
 * zero-based throughout.
 */
#include "core/base/Messages.h"
#include "documents/tests/LabelsFixture.h"
#include "documents/ui/Frm_Etiquette2.h"
#include "documents/ui/Wiz_Etiquettes.h"
#include "platform/report/ReportPainter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

namespace wizetiquettestest {

// The wizard on a format, beside the labels window that previews it.
class WizEtiquettes : public LabelsDb
{
protected:
    // Members are built in declaration order, so labels exists before the wizard receives its raw
    // pointer. The wizard is given the address of format, which is why Finish can later be checked
    // on that member.
    WizEtiquettes()
        : format(Format(3, 63.5, 38.1, 66, 38.1, Rtf(QStringLiteral("[Nom] [Prénom]\n[Classe]")))),
          labels(std::make_unique<TFrmEtiquettes2>()), wizard(std::make_unique<TWizEtiquettes>(labels.get()))
    {
        labels->SetEcole(ecole.get());
        // Replaces the global preview step: each call is counted and false is returned. The lambda
        // captures this, so it must not outlive the fixture.
        SetReportPreviewHandler([this](TReportDocument &) {
            ++previews;
            return false;
        });
        wizard->LoadEtiquette(&format);
    }
    ~WizEtiquettes() override
    {
        // The handler goes first because it refers to this object, then the wizard, then the
        // labels window whose pointer it was given.
        SetReportPreviewHandler(nullptr);
        wizard.reset();
        labels.reset();
    }

    // Imitates a user entering an edit, typing and tabbing out. sendEvent delivers at once, so the
    // handlers have run on return. The events are synthetic and do not themselves move the real
    // keyboard focus.
    static void Leave(QLineEdit *edit, const QString &text)
    {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &in);
        edit->setText(text);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(edit, &out);
    }

    // Declared before the wizard, so it is destroyed after it and the address passed to
    // LoadEtiquette stays valid.
    TEtiquette format;
    int previews = 0;
    std::unique_ptr<TFrmEtiquettes2> labels;
    std::unique_ptr<TWizEtiquettes> wizard;
};

// Leaving an edit shows its number with at most four significant digits and
// " mm", the comma or the point as decimal separator; anything else is
// refused.
TEST(Millimetres, AreNormalisedWhenLeft)
{
    // Four significant digits means 63,456 rounds to 63,46, while 1000 keeps its four digits
    // without decimals. Refused texts come back unchanged, so the user can correct them.
    const struct
    {
        QString typed;
        bool ok;
        QString shown;
    } cases[] = {
        {"12,25", true, "12,25 mm"},   {"12.25 mm", true, "12,25 mm"},
        {" 7 mm ", true, "7 mm"},      {"63,456", true, "63,46 mm"},
        {"1000", true, "1000 mm"},     {"0,1mm", true, "0,1 mm"},
        {"abc", false, "abc"},         {"", false, ""},
        {"12,5 cm", false, "12,5 cm"},
    };
    for (const auto &c : cases) {
        // Starts as the opposite of the expected answer, so a call that never writes the flag
        // fails the case.
        bool ok = !c.ok;
        EXPECT_EQ(NormaliseMillimetres(c.typed, &ok), c.shown) << c.typed.toStdString();
        EXPECT_EQ(ok, c.ok) << c.typed.toStdString();
    }
}

// An arrow moves by 0.1 mm between 0 and its maximum (1000 mm for sizes and
// pitches, 100 mm for margins); an unreadable text counts as 0.
TEST(Millimetres, ArrowsStepByATenthWithinTheirBounds)
{
    // A step lands on a whole tenth: 12,25 going down gives 12,2 and not 12,15. This agrees with a
    // position of 123 tenths, less one. The cases at 1000, 100 and 0 show that a step beyond a
    // bound leaves the value there.
    const struct
    {
        QString text;
        bool up;
        int maximum;
        QString result;
    } cases[] = {
        {"999,9 mm", true, kMillimetresMaxDimension, "1000 mm"},
        {"1000 mm", true, kMillimetresMaxDimension, "1000 mm"},
        {"99,9 mm", true, kMillimetresMaxMargin, "100 mm"},
        {"100 mm", true, kMillimetresMaxMargin, "100 mm"},
        {"0 mm", false, kMillimetresMaxDimension, "0 mm"},
        {"0,1 mm", false, kMillimetresMaxDimension, "0 mm"},
        {"abc", true, kMillimetresMaxDimension, "0,1 mm"},
        {"12,25 mm", false, kMillimetresMaxDimension, "12,2 mm"},
        {"63,5 mm", true, kMillimetresMaxDimension, "63,6 mm"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StepMillimetres(c.text, c.up, c.maximum), c.result) << c.text.toStdString() << c.up;
}

// The wizard's arrows and edits: up on 999.9 mm gives 1000 mm and stops
// there, down on 0 stays; "12,25" typed shows "12,25 mm"; "abc" shows the
// message and keeps the text.
TEST_F(WizEtiquettes, EditsAndArrows)
{
    wizard->GoToPage(1);
    wizard->show();
    // hasFocus is true only in the active window, so the focus check at the end depends on this.
    QApplication::setActiveWindow(wizard.get());
    TMillimetreEdit *width = wizard->mmLargeur;
    width->Edit->setText(QStringLiteral("999,9 mm"));
    width->Up->click();
    EXPECT_EQ(width->Edit->text(), "1000 mm");
    width->Up->click();
    EXPECT_EQ(width->Edit->text(), "1000 mm");
    // Position counts tenths of a millimetre: 1000 mm is 10000.
    EXPECT_EQ(width->Position, 10000);
    wizard->mmHauteur->Edit->setText(QStringLiteral("0 mm"));
    wizard->mmHauteur->Down->click();
    EXPECT_EQ(wizard->mmHauteur->Edit->text(), "0 mm");

    // Installed before the edits are left, with a single scripted Ok. The valid text must raise no
    // message, which leaves that answer for the refused one.
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    Leave(width->Edit, QStringLiteral("12,25"));
    EXPECT_EQ(width->Edit->text(), "12,25 mm");
    // 12,25 mm is 122.5 tenths, rounded up to 123, while the text keeps both decimals.
    EXPECT_EQ(width->Position, 123);
    EXPECT_TRUE(boxes.Shown().isEmpty());
    // Focus is put on another edit first, so finding it on the width edit afterwards proves that
    // the wizard brought it back.
    wizard->mmHauteur->Edit->setFocus();
    Leave(width->Edit, QStringLiteral("abc"));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, "La valeur introduite est incorrecte");
    EXPECT_EQ(width->Edit->text(), "abc");
    EXPECT_TRUE(width->Edit->hasFocus());
    EXPECT_EQ(wizard->edtHorizontal->minimum(), 0);
    EXPECT_EQ(wizard->edtHorizontal->maximum(), 100);
}

// Each page has its title; Finish is enabled on the last two pages only.
TEST_F(WizEtiquettes, PagesTitlesAndFinish)
{
    EXPECT_EQ(wizard->windowTitle(), "Assistant de gestion d'étiquettes");
    ASSERT_EQ(wizard->pages->count(), 8);
    for (int i = 0; i < 8; ++i) {
        wizard->GoToPage(i);
        EXPECT_EQ(wizard->lblTitre->text(), TWizEtiquettes::TitresPages()[i]);
        // Indexes 6 and 7 are the last two of the eight pages; Previous is disabled on page 0
        // alone.
        EXPECT_EQ(wizard->btnTerminer->isEnabled(), i >= 6) << i;
        EXPECT_EQ(wizard->btnPrecedent->isEnabled(), i > 0) << i;
    }
    // The loop compares the label with the same list the wizard offers, so the texts at both ends
    // are pinned here literally.
    EXPECT_EQ(TWizEtiquettes::TitresPages().first(), "Définition du nombre d'étiquettes");
    EXPECT_EQ(TWizEtiquettes::TitresPages().last(), "Fin de l'assistant de création d'étiquette");
}

// Showing the pitch page: a pitch shorter than its label takes the label's
// size; a longer one stays.
TEST_F(WizEtiquettes, PitchesAreAtLeastTheLabelsSize)
{
    // One width serves for both label dimensions, so each case tests the horizontal and the
    // vertical pitch. An unreadable pitch is treated like one that is too short.
    const struct
    {
        QString width, pitch, expected;
    } cases[] = {
        {"63,5 mm", "50 mm", "63,5 mm"},
        {"63,5 mm", "70 mm", "70 mm"},
        {"63,5 mm", "63,5 mm", "63,5 mm"},
        {"63,5 mm", "abc", "63,5 mm"},
    };
    for (const auto &c : cases) {
        // The adjustment happens on showing page 3, so each case leaves that page and enters it
        // again after setting the texts.
        wizard->GoToPage(1);
        wizard->mmLargeur->Edit->setText(c.width);
        wizard->mmHauteur->Edit->setText(c.width);
        wizard->mmPasHorizontal->Edit->setText(c.pitch);
        wizard->mmPasVertical->Edit->setText(c.pitch);
        wizard->GoToPage(3);
        EXPECT_EQ(wizard->mmPasHorizontal->Edit->text(), c.expected) << c.pitch.toStdString();
        EXPECT_EQ(wizard->mmPasVertical->Edit->text(), c.expected) << c.pitch.toStdString();
        // The arrows' position must follow the corrected text: 63,5 mm gives 635.
        EXPECT_EQ(wizard->mmPasHorizontal->Position, MillimetreTenths(c.expected));
    }
}

// Loading shows the format's values; saving writes them back, trimmed, with
// the content as RTF.
TEST_F(WizEtiquettes, LoadAndSave)
{
    // Pairs each edit with a pointer to its field, so one table checks both the text shown after
    // loading and the number written by saving.
    const struct
    {
        TMillimetreEdit *edit;
        QString shown;
        double TEtiquette::*field;
    } cases[] = {
        {wizard->mmLargeur, "63,5 mm", &TEtiquette::Largeur},
        {wizard->mmHauteur, "38,1 mm", &TEtiquette::Hauteur},
        {wizard->mmPasHorizontal, "66 mm", &TEtiquette::PasHorizontal},
        {wizard->mmPasVertical, "38,1 mm", &TEtiquette::PasVertical},
        {wizard->mmMargeSuperieure, "15,1 mm", &TEtiquette::MargeSuperieure},
        {wizard->mmMargeLaterale, "7,2 mm", &TEtiquette::MargeLaterale},
        {wizard->mmIntSuperieure, "2 mm", &TEtiquette::MargeIntSuperieur},
        {wizard->mmIntLaterale, "3 mm", &TEtiquette::MargeIntLaterale},
    };
    EXPECT_EQ(wizard->edtNom->text(), "Adresses");
    EXPECT_EQ(wizard->edtReference->text(), "L7160");
    EXPECT_EQ(wizard->edtHorizontal->value(), 3);
    EXPECT_EQ(wizard->edtVertical->value(), 7);
    EXPECT_EQ(wizard->reContenu->toPlainText(), "[Nom] [Prénom]\n[Classe]");
    // Starts empty rather than as a copy of format, so the values checked below must come from the
    // wizard.
    TEtiquette saved;
    wizard->edtNom->setText(QStringLiteral("  Enveloppes  "));
    wizard->reContenu->setPlainText(QStringLiteral("[Adresse]"));
    wizard->SaveEtiquette(saved);
    EXPECT_EQ(saved.Nom, "Enveloppes");
    EXPECT_EQ(saved.TotEtiqHorizontal, 3);
    for (const auto &c : cases) {
        EXPECT_EQ(c.edit->Edit->text(), c.shown);
        // The number has passed through text and back, so the comparison allows the few last-place
        // units of rounding that this macro accepts.
        EXPECT_DOUBLE_EQ(saved.*c.field, format.*c.field) << c.shown.toStdString();
    }
    EXPECT_TRUE(saved.Contenu.startsWith("{\\rtf1"));
    QTextDocument read;
    // The RTF is read back and compared as plain text, which keeps the test independent of the
    // exact markup produced.
    ASSERT_TRUE(LoadRichText(saved.Contenu, read));
    EXPECT_EQ(read.toPlainText(), "[Adresse]");
    EXPECT_FALSE(wizard->IsDiagnostic());
}

// "KROMP" as the content's first line keeps the content and previews in the
// diagnostic mode.
TEST_F(WizEtiquettes, KrompKeepsTheContentAndDiagnoses)
{
    // The whole first line must match, in either case: "kromp" counts, but "KROMPE" does not, nor
    // does the word on the second line.
    const struct
    {
        QString text;
        bool diagnostic;
    } cases[] = {{"kromp\n[Nom]", true}, {"KROMP", true}, {"KROMPE\n[Nom]", false}, {"[Nom]\nKROMP", false}};
    for (const auto &c : cases) {
        // Starts as a copy of format, so equal content after the save means that the save left it
        // alone. The other cases must replace it.
        TEtiquette saved = format;
        wizard->reContenu->setPlainText(c.text);
        wizard->SaveEtiquette(saved);
        EXPECT_EQ(wizard->IsDiagnostic(), c.diagnostic) << c.text.toStdString();
        EXPECT_EQ(saved.Contenu == format.Contenu, c.diagnostic) << c.text.toStdString();
        // The signal is raised directly in place of a mouse click on the link. The report is read
        // on the next line, so the preview must be built before this returns.
        wizard->lnkSansCadre->linkActivated(QStringLiteral("sans"));
        ASSERT_NE(labels->LastReport(), nullptr);
        EXPECT_EQ(labels->LastReport()->Diagnostic(), c.diagnostic);
    }
}

// The previews print the values typed on a copy: Cancel leaves the format
// as it was; Finish writes them into it.
TEST_F(WizEtiquettes, PreviewsWorkOnACopy)
{
    // A snapshot is needed because the wizard knows the address of format and could change it in
    // place.
    const TEtiquette before = format;
    wizard->edtNom->setText(QStringLiteral("Essai"));
    wizard->mmLargeur->Edit->setText(QStringLiteral("48,5 mm"));
    wizard->edtHorizontal->setValue(4);
    // The last page, where Finish is enabled; click() on a disabled button would do nothing.
    wizard->GoToPage(7);
    wizard->lnkAvecCadre->linkActivated(QStringLiteral("avec"));
    EXPECT_EQ(previews, 1);
    const TReportView *frame = labels->LastReport()->Report().Template().FindView(QStringLiteral("Cadre4"));
    ASSERT_NE(frame, nullptr);
    // The frame has the typed 48,5 mm and not the loaded 63,5 mm, so the report was built from the
    // wizard's copy.
    EXPECT_EQ(frame->rect.width(), ReportUnitsFromMm(48.5));
    EXPECT_EQ(wizard->Copie().Nom, "Essai");
    EXPECT_EQ(format.Nom, before.Nom);
    EXPECT_EQ(format.Largeur, before.Largeur);
    EXPECT_EQ(format.TotEtiqHorizontal, before.TotEtiqHorizontal);
    EXPECT_EQ(labels->LastReport()->Eleves().size(), 65);
    wizard->btnAnnuler->click();
    EXPECT_EQ(wizard->result(), QDialog::Rejected);
    EXPECT_EQ(format.Nom, before.Nom);
    EXPECT_EQ(format.Contenu, before.Contenu);

    // Cancel sets the dialog's result but does not destroy the wizard or clear its edits, so the
    // same typed values can now be accepted.
    wizard->btnTerminer->click();
    EXPECT_EQ(wizard->result(), QDialog::Accepted);
    EXPECT_EQ(format.Nom, "Essai");
    // Exact comparison works here because 48.5 has an exact binary representation.
    EXPECT_EQ(format.Largeur, 48.5);
    EXPECT_EQ(format.TotEtiqHorizontal, 4);
    EXPECT_EQ(wizard->lblFinNom->text(), "Nom : Essai");
}

// The code list holds the label codes' names, sorted; a click puts
// "[name]" at the caret in place of the selection.
TEST_F(WizEtiquettes, TheCodeListInsertsNames)
{
    // The expected list is derived from Codes(), so it follows changes to the codes. The sort must
    // ignore case, as the list's order does.
    QStringList names;
    for (const TLabelCode &code : Codes())
        names << code.Nom;
    names.sort(Qt::CaseInsensitive);
    QStringList listed;
    for (int i = 0; i < wizard->lstChamps->count(); ++i)
        listed << wizard->lstChamps->item(i)->text();
    EXPECT_EQ(listed, names);
    EXPECT_EQ(wizard->lblChamps->text(), "Champs d'information :");

    wizard->reContenu->setPlainText(QStringLiteral("Bonjour XX !"));
    QTextCursor cursor = wizard->reContenu->textCursor();
    // "Bonjour " takes positions 0 to 7, so 8 to 10 selects "XX". The spaces on both sides lie
    // outside the selection and must survive the insertion.
    cursor.setPosition(8);
    cursor.setPosition(10, QTextCursor::KeepAnchor);
    wizard->reContenu->setTextCursor(cursor);
    // value(0) yields a null pointer when nothing matches, which the assertion stops before the
    // signal carries it.
    QListWidgetItem *prenom =
        wizard->lstChamps->findItems(QStringLiteral("Prénom"), Qt::MatchExactly).value(0);
    ASSERT_NE(prenom, nullptr);
    Q_EMIT wizard->lstChamps->itemClicked(prenom);
    EXPECT_EQ(wizard->reContenu->toPlainText(), "Bonjour [Prénom] !");
}

// The tool bar applies to the selection, or to what is typed next; moving
// the caret shows the attributes there without applying them.
TEST_F(WizEtiquettes, TheToolBarFormatsTheSelection)
{
    QTextEdit *editor = wizard->reContenu;
    editor->setPlainText(QStringLiteral("un deux"));
    QTextCursor cursor = editor->textCursor();
    // Positions 3 to 7 cover "deux", leaving "un " outside the selection.
    cursor.setPosition(3);
    cursor.setPosition(7, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    wizard->btnGras->click();
    wizard->btnSouligne->click();
    // Without a selection, charFormat describes the character before the position. Position 5
    // therefore reads the "e" of "deux", and position 2 the "n" of "un".
    auto formatAt = [&](int position) {
        QTextCursor at(editor->document());
        at.setPosition(position);
        return at.charFormat();
    };
    EXPECT_TRUE(formatAt(5).font().bold());
    EXPECT_TRUE(formatAt(5).font().underline());
    EXPECT_FALSE(formatAt(2).font().bold());
    // Ends on a plain position after a bold one, so the buttons must also be seen switching off
    // again.
    const struct
    {
        int position;
        bool bold;
    } moves[] = {{1, false}, {5, true}, {2, false}};
    for (const auto &m : moves) {
        cursor.setPosition(m.position);
        editor->setTextCursor(cursor);
        EXPECT_EQ(wizard->btnGras->isChecked(), m.bold) << m.position;
        EXPECT_EQ(wizard->btnSouligne->isChecked(), m.bold) << m.position;
    }
    EXPECT_FALSE(formatAt(5).font().italic());
    // Nothing selected: the next characters typed.
    cursor.setPosition(2);
    editor->setTextCursor(cursor);
    // With no selection there is no text to change, so the click must set the format that the
    // editor's cursor carries into the next insertion.
    wizard->btnItalique->click();
    editor->textCursor().insertText(QStringLiteral("X"));
    // The X was inserted at position 2, so position 3 reads it and position 1 still reads the "u"
    // before it.
    EXPECT_TRUE(formatAt(3).font().italic());
    EXPECT_FALSE(formatAt(1).font().italic());
    wizard->btnCentre->click();
    // Alignment belongs to the paragraph, not to the selected characters. The mask drops the
    // vertical bits, which would otherwise disturb the comparison.
    EXPECT_EQ(editor->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_TRUE(wizard->btnCentre->isChecked());
    EXPECT_FALSE(wizard->btnGauche->isChecked());
}

// Entering a value, or pressing its arrows, shows its captions in bold and
// its part of the diagram with 2-pixel outlines; the page's other value
// goes back to normal.
TEST_F(WizEtiquettes, TheEditedValueIsEmphasised)
{
    using V = TEtiquetteValeur;
    // The cases run in order on one wizard. The first leaves Hauteur bold and the second expects
    // it normal again, so the reset is tested as well as the emphasis. Both ways in are covered: a
    // focus event and an arrow click.
    const struct
    {
        std::function<void()> act;
        V emphasised, other;
    } cases[] = {
        {[&] {
             QFocusEvent in(QEvent::FocusIn);
             QApplication::sendEvent(wizard->mmHauteur->Edit, &in);
         },
         V::Hauteur, V::Largeur},
        {[&] { wizard->mmLargeur->Up->click(); }, V::Largeur, V::Hauteur},
        {[&] {
             QFocusEvent in(QEvent::FocusIn);
             QApplication::sendEvent(wizard->edtVertical, &in);
         },
         V::NbVertical, V::NbHorizontal},
        {[&] { wizard->mmMargeLaterale->Down->click(); }, V::MargeLaterale, V::MargeSuperieure},
        {[&] { wizard->mmIntSuperieure->Up->click(); }, V::IntSuperieure, V::IntLaterale},
    };
    for (const auto &c : cases) {
        c.act();
        EXPECT_TRUE(wizard->Caption(c.emphasised)->font().bold()) << int(c.emphasised);
        EXPECT_FALSE(wizard->Caption(c.other)->font().bold()) << int(c.emphasised);
        TEtiquetteSchema *schema = wizard->Schema(c.emphasised);
        // Both values of a pair are drawn on the same diagram, so the two pen widths below are
        // compared within one widget.
        EXPECT_EQ(schema, wizard->Schema(c.other));
        EXPECT_EQ(schema->PenWidth(c.emphasised), 2);
        EXPECT_EQ(schema->PenWidth(c.other), 1);
    }
}

// A help mark shows its text in a bubble near its edit (the edit's left -
// the bubble's width + 50, its top + 20); moving over the page hides it.
TEST_F(WizEtiquettes, HelpBubblesShowTheirTexts)
{
    using V = TEtiquetteValeur;
    // The row without an edit belongs to the content page; its bubble is checked for text and
    // visibility but not for position.
    const struct
    {
        V valeur;
        int page;
        QWidget *edit;
        QString text;
    } cases[] = {
        {V::MargeSuperieure, 2, wizard->mmMargeSuperieure,
         "La marge supérieure est la distance entre le bord supérieur de la feuille d'étiquettes et la "
         "première "
         "rangée d'étiquettes."},
        {V::MargeLaterale, 2, wizard->mmMargeLaterale,
         "La marge latérale est la distance entre le bord gauche de la feuille d'étiquettes et la première "
         "colonne "
         "d'étiquettes."},
        {V::PasHorizontal, 3, wizard->mmPasHorizontal,
         "Le pas horizontal est la distance entre le côté gauche d'une étiquette et le côté gauche de "
         "l'étiquette "
         "situé juste à sa droite."},
        {V::PasVertical, 3, wizard->mmPasVertical,
         "Le pas vertical est la distance entre le côté supérieur d'une étiquette et le côté supérieur de "
         "l'étiquette située juste en dessous."},
        {V::IntSuperieure, 5, wizard->mmIntSuperieure,
         "La marge intérieure supérieure est la distance entre le bord supérieur d'une étiquette le début du "
         "texte de l'étiquette."},
        {V::IntLaterale, 5, wizard->mmIntLaterale,
         "La marge intérieure latérale est la distance entre le bord gauche d'une étiquette le début du "
         "texte de "
         "l'étiquette."},
        {V::Aucune, 4, nullptr,
         "La liste \"champs d'information\" vous permet de choisir les données d'Quio qui seront imprimées "
         "sur "
         "l'étiquette."},
    };
    // isVisible needs every ancestor to be shown, so the wizard must be on screen before a bubble
    // is tested.
    wizard->show();
    for (const auto &c : cases) {
        wizard->GoToPage(c.page);
        QLabel *mark = wizard->HelpMark(c.valeur);
        ASSERT_NE(mark, nullptr);
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(mark, &enter);
        EXPECT_TRUE(wizard->lblBulle->isVisible());
        EXPECT_EQ(wizard->lblBulle->text(), c.text);
        QWidget *page = wizard->pages->currentWidget();
        // One label serves all the pages and must be a child of the current one, since its
        // position is given in that page's coordinates.
        EXPECT_EQ(wizard->lblBulle->parentWidget(), page);
        if (c.edit) {
            const QPoint at = c.edit->mapTo(page, QPoint(0, 0));
            // For an edit at (300, 120) and a bubble 200 wide, the bubble goes to (150, 140).
            EXPECT_EQ(wizard->lblBulle->pos(), QPoint(at.x() - wizard->lblBulle->width() + 50, at.y() + 20));
        }
        // Sent to the page itself, since moving over the page, not leaving the mark, is what is
        // tested here.
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 1), page->mapToGlobal(QPointF(1, 1)), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(page, &move);
        EXPECT_FALSE(wizard->lblBulle->isVisible());
    }
    // A value without a help mark gives a null pointer, so callers must check the result.
    EXPECT_EQ(wizard->HelpMark(V::Largeur), nullptr);
}

// The content page, kept in the build folder.
TEST_F(WizEtiquettes, ScreenshotOfTheContentPage)
{
    wizard->GoToPage(4);
    QTextCursor cursor(wizard->reContenu->document());
    // A new cursor stands at position 0, so this selects the first line of the content. Merging
    // then changes its weight alone and keeps the other attributes.
    cursor.select(QTextCursor::LineUnderCursor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.mergeCharFormat(bold);
    wizard->show();
    // grab() renders the widget itself, so windows lying over it do not appear in the picture.
    const QImage shot = wizard->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(wizard->lblTitre->text(), "Définition du contenu de l'étiquette");
    const QString dir = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // save() does not create folders, so the path is made first; a failure to write then shows up
    // in the last check.
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/assistant-etiquettes-contenu.png")));
}

} // namespace wizetiquettestest
