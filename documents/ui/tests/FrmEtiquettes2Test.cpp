/*
 * Drives the label format window through its visible cards, the messages it receives and the
 * dialogs it opens. Most tests first store formats in the demo school's database, then open the
 * window, then press cards or send window messages, and finally compare the cards, the stored list
 * and the printed pages. Formats must be stored before the window is built, because it reads them
 * then. Pressing a card toggles its selection, so tests that need a card to stay selected press it
 * once. Message boxes, modal dialogs and report previews are answered by scripted handlers, so
 * nothing waits for a user.
 */
#include "core/ConstantLists.h"
#include "core/base/Messages.h"
#include "core/base/ui/ModalRunner.h"
#include "documents/tests/LabelsFixture.h"
#include "documents/ui/Frm_Etiquette2.h"
#include "documents/ui/Wiz_Etiquettes.h"
#include "shell/Frm_Login.h"
#include "shell/Frm_Main.h"
#include "shell/WindowMessages.h"
#include "shell/tests/ShellTestRows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabBar>
#include <QTextEdit>
#include <QToolBar>

namespace etiquettestest {

// Takes over the report preview for its own lifetime and keeps what was shown. The handler belongs
// to the whole program, so two keepers must not be alive at once: the first one destroyed would
// clear the handler of the other.
struct PreviewKeeper
{
    PreviewKeeper()
    {
        // The handler holds a pointer to this object, so a keeper must stay where it was built and
        // must not be copied or moved.
        SetReportPreviewHandler([this](TReportDocument &document) {
            ++shown;
            // The pages are kept in a member so that a test can read them once the preview call
            // has returned. Another preview replaces them, while the count goes on.
            pages = document.Pages();
            return false;
        });
    }
    ~PreviewKeeper() { SetReportPreviewHandler(nullptr); }
    int shown = 0;
    std::vector<TReportPage> pages;
};

// The labels window on the demo school, with formats stored beforehand.
class Etiquettes : public LabelsDb
{
protected:
    // Stores the formats (named "Format 1"...) before the window reads them.
    void Store(const QList<TEtiquette> &formats)
    {
        // Formats named exactly "Adresses" are numbered, and others keep their name without using
        // up a number: given "Adresses", "Classes", "Adresses", the stored names are "Format 1",
        // "Classes", "Format 2".
        TEtiquettes all;
        int n = 0;
        for (const TEtiquette &f : formats) {
            auto *e = new TEtiquette(f);
            if (e->Nom == QLatin1String("Adresses"))
                e->Nom = QStringLiteral("Format %1").arg(++n);
            all.AddEtiquette(e);
        }
        // ASSERT macros return from the function they stand in, so this helper has to return void,
        // and a failed save ends the helper, not the test that called it.
        ASSERT_TRUE(all.Save());
    }
    // Counts through a newly built list instead of the window's own, so a change the window made
    // in memory without saving it would not be counted.
    static int StoredCount()
    {
        TEtiquettes all;
        return all.Count();
    }
    // Sends a press without a release, which is enough because the cards react to the press
    // itself. Check boxes need a full click and are driven with click() instead.
    static void Press(QWidget *widget)
    {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
    }
    static void Send(QObject &window, TMessageFenetre message)
    {
        // The message can live on the stack because sendEvent delivers it before returning. The
        // window's whole reaction, dialogs included, is therefore over when the next line of a
        // test runs.
        TWindowMessage m(message);
        QApplication::sendEvent(&window, &m);
    }
    std::unique_ptr<TFrmEtiquettes2> Window()
    {
        auto form = std::make_unique<TFrmEtiquettes2>();
        form->SetEcole(ecole.get());
        // A fixed width makes the columns predictable: 900 - 35 = 865 is not less than 288 + 258 +
        // 268 = 814, so a third card fits, but it is less than 566 + 258 + 268 = 1092, so a fourth
        // starts a row.
        form->ScrollBox1->setFixedWidth(900);
        form->resize(960, 640);
        form->show();
        return form;
    }
};

// Cards are laid out by the box's width: a card starts a new row when the
// width - 35 is less than the previous card's left + 258 + 268.
TEST_F(Etiquettes, CardsAreLaidOutByWidth)
{
    // Columns are 278 apart (a card's 258 plus 20) and rows 190 apart (its 170 plus 20). At 560,
    // 560 - 35 = 525 is less than 10 + 258 + 268 = 536, so even a second card does not fit and the
    // cards form one column.
    const struct
    {
        int width;
        QList<QPoint> positions;
    } cases[] = {
        {900, {{10, 10}, {288, 10}, {566, 10}, {10, 200}, {288, 200}, {566, 200}, {10, 390}}},
        // 849 - 35 = 814 is not less than 288 + 258 + 268; 848 - 35 is.
        {849, {{10, 10}, {288, 10}, {566, 10}, {10, 200}, {288, 200}, {566, 200}, {10, 390}}},
        {848, {{10, 10}, {288, 10}, {10, 200}, {288, 200}, {10, 390}, {288, 390}, {10, 580}}},
        {560, {{10, 10}, {10, 200}, {10, 390}, {10, 580}, {10, 770}, {10, 960}, {10, 1150}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EtiquetteCardPositions(7, c.width), c.positions) << c.width;

    // The window must agree with the bare calculation. Its box is 900 wide, so the first case
    // gives the expected places.
    QList<TEtiquette> seven;
    for (int i = 0; i < 7; ++i)
        seven << Format(3, 63.5, 38.1, 66, 38.1);
    Store(seven);
    auto form = Window();
    ASSERT_EQ(form->Cards().size(), 7);
    QList<QPoint> placed;
    for (QFrame *card : form->Cards()) {
        placed << card->pos();
        EXPECT_EQ(card->size(), QSize(258, 170));
    }
    EXPECT_EQ(placed, cases[0].positions);
}

// A card draws its label at R(width) x R(height), at most 240 x 140, centred
// in its upper part, with the name (the reference as its hint) and the
// content without its brackets, disabled.
TEST_F(Etiquettes, CardsShowTheLabelsShapeAndContent)
{
    TEtiquette small = Format(3, 63.5, 38.1, 66, 38.1, Rtf(QStringLiteral("[Nom] [Prénom]\n[Classe]")));
    // Plain text instead of RTF, so that both kinds of content are covered. Both sides of this
    // label exceed the limits and are cut separately, giving 240 x 140 whatever its proportions.
    TEtiquette large = Format(2, 99.1, 67.7, 101.6, 67.7, QByteArray("Élève [Nom]"));
    large.ReferenceEtiq = QStringLiteral("J8167");
    Store({small, large});
    auto form = Window();
    ASSERT_EQ(form->Cards().size(), 2);
    const struct
    {
        // The shape is centred in an area of 258 x 150 above the check box, with halves rounded
        // down: 229 x 137 lies at (14, 6) and 240 x 140 at (9, 5).
        QRect rectangle;
        QString name, reference, text;
    } cases[] = {
        {{(258 - 229) / 2, (150 - 137) / 2, 229, 137}, "Format 1", "L7160", "Nom Prénom\nClasse"},
        {{9, 5, 240, 140}, "Format 2", "J8167", "Élève Nom"},
    };
    for (int i = 0; i < 2; ++i) {
        QFrame *card = form->Cards()[i];
        EXPECT_EQ(TFrmEtiquettes2::CardRectangle(card)->geometry(), cases[i].rectangle) << i;
        EXPECT_EQ(TFrmEtiquettes2::CardLabel(card)->text(), cases[i].name);
        EXPECT_EQ(TFrmEtiquettes2::CardLabel(card)->toolTip(), cases[i].reference);
        QTextEdit *text = TFrmEtiquettes2::CardText(card);
        EXPECT_EQ(text->toPlainText(), cases[i].text);
        EXPECT_FALSE(text->isEnabled());
        // The text keeps a margin of 10 at the sides and 5 above and below, inside the shape: 209
        // x 127 for the first card, 220 x 130 for the second.
        EXPECT_EQ(text->geometry(),
                  QRect(10, 5, cases[i].rectangle.width() - 20, cases[i].rectangle.height() - 10));
        EXPECT_EQ(TFrmEtiquettes2::CardCheckBox(card)->geometry().topLeft(), QPoint(9, 150));
    }
}

// Clicking a card, its name or its label's shape selects it (colour
// 204/204/255, its format) and unselects the others; clicking it again, or
// its check box, unselects it.
TEST_F(Etiquettes, ACardIsSelectedByItsControls)
{
    Store({Format(3, 63.5, 38.1, 66, 38.1), Format(2, 99.1, 67.7, 101.6, 67.7), Format(1, 50, 20, 50, 20)});
    auto form = Window();
    // The same card pointers serve for all the steps, so selecting a card must not rebuild the
    // cards.
    const QList<QFrame *> cards = form->Cards();
    ASSERT_EQ(cards.size(), 3);
    const QColor face = QApplication::palette().color(QPalette::Button);
    const QColor selected(204, 204, 255);
    // The steps build on each other and cannot be reordered: the fourth unselects card 2 because
    // the third selected it, and the last does the same through the check box of card 1.
    const struct
    {
        std::function<void()> click;
        int selectedCard; // -1: none
    } cases[] = {
        {[&] { Press(TFrmEtiquettes2::CardLabel(cards[0])); }, 0},
        {[&] { Press(TFrmEtiquettes2::CardRectangle(cards[1])); }, 1},
        {[&] { Press(cards[2]); }, 2},
        {[&] { Press(cards[2]); }, -1},
        {[&] { TFrmEtiquettes2::CardCheckBox(cards[1])->click(); }, 1},
        {[&] { TFrmEtiquettes2::CardCheckBox(cards[1])->click(); }, -1},
    };
    int step = 0;
    for (const auto &c : cases) {
        c.click();
        // All the cards are checked, not just the pressed one, to catch a former selection left
        // ticked or coloured. After the second step, card 0 must have lost both marks.
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(TFrmEtiquettes2::CardCheckBox(cards[i])->isChecked(), i == c.selectedCard)
                << step << ":" << i;
            EXPECT_EQ(cards[i]->palette().color(QPalette::Window), i == c.selectedCard ? selected : face)
                << step << ":" << i;
        }
        // Compared by address: the window hands out the entry of the shared list itself, not a
        // copy, and cards stand in the same order as that list.
        EXPECT_EQ(form->SelectedFormat(),
                  c.selectedCard < 0 ? nullptr : EtiquettesFenetre()->GetItem(c.selectedCard))
            << step;
        ++step;
    }
}

// Delete: without a selection an information box; otherwise the warning
// question, and only "Oui" deletes the stored format.
TEST_F(Etiquettes, DeleteAsksFirst)
{
    Store({Format(3, 63.5, 38.1, 66, 38.1), Format(2, 99.1, 67.7, 101.6, 67.7)});
    auto form = Window();
    // Answers are used in the order the boxes appear: Ok for the missing selection, No for the
    // first question, Yes for the second.
    ScriptedMessageResponder boxes({MessageAnswer::Ok, MessageAnswer::No, MessageAnswer::Yes});
    Send(*form, MSG_SUPPRIMER);
    Press(form->Cards()[0]);
    Send(*form, MSG_SUPPRIMER);
    EXPECT_EQ(StoredCount(), 2);
    // Refusing keeps the selection, so the next request needs no new press. Pressing the card
    // again would unselect it and bring back the information box.
    EXPECT_NE(form->SelectedFormat(), nullptr);
    Send(*form, MSG_SUPPRIMER);
    const QList<MessageRequest> shown = boxes.Shown();
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[0].kind, MessageKind::Information);
    EXPECT_EQ(shown[0].text, "Veuillez choisir un modèle d'étiquette à supprimer");
    for (int i : {1, 2}) {
        EXPECT_EQ(shown[i].kind, MessageKind::Warning);
        EXPECT_EQ(shown[i].buttons, MessageButtons::YesNo);
        EXPECT_EQ(shown[i].text, "Confirmez-vous la suppression de cette étiquette ?");
    }
    EXPECT_EQ(StoredCount(), 1);
    // The cards are fetched again after the deletion: the remaining format has moved up to the
    // first place, and the selection is gone with the deleted one.
    ASSERT_EQ(form->Cards().size(), 1);
    EXPECT_EQ(TFrmEtiquettes2::CardLabel(form->Cards()[0])->text(), "Format 2");
    EXPECT_EQ(form->SelectedFormat(), nullptr);
}

// New and edit go through the wizard: Finish stores, Cancel stores nothing;
// edit without a selection opens nothing.
TEST_F(Etiquettes, NewAndEditGoThroughTheWizard)
{
    Store({Format(3, 63.5, 38.1, 66, 38.1)});
    auto form = Window();
    int wizards = 0;
    bool finish = false;
    QString name;
    // Stands in for the user while a dialog is modal. It captures by reference, so the name and
    // the button to press are those set just before each message is sent.
    ScopedModalHandler answer([&](QDialog &dialog) {
        auto *wizard = qobject_cast<TWizEtiquettes *>(&dialog);
        // Any other dialog is rejected without being counted, so it would show up as a wrong
        // number of wizards.
        if (!wizard)
            return int(QDialog::Rejected);
        ++wizards;
        wizard->edtNom->setText(name);
        wizard->edtHorizontal->setValue(4);
        // Typed as a user would, with a decimal comma and the unit. It must be read back as 48.5
        // at the end of the test.
        wizard->mmLargeur->Edit->setText(QStringLiteral("48,5 mm"));
        wizard->GoToPage(7);
        (finish ? wizard->btnTerminer : wizard->btnAnnuler)->click();
        return wizard->result();
    });
    // The numbers of wizards and stored formats are running totals, not counts for one step. The
    // third step stays at 2 and 2, which also shows that a newly stored format is not left
    // selected.
    const struct
    {
        TMessageFenetre message;
        // Asks for a press on the first card before the message. It is true just once, since a
        // second press would undo the selection that the last step relies on.
        bool select, finish;
        QString name;
        int wizards, stored;
        QStringList cards;
    } cases[] = {
        {MSG_NOUVEAU, false, false, "Annulée", 1, 1, {"Format 1"}},
        {MSG_NOUVEAU, false, true, "Nouvelle", 2, 2, {"Format 1", "Nouvelle"}},
        {MSG_MODIFIER, false, true, "Sans sélection", 2, 2, {"Format 1", "Nouvelle"}},
        {MSG_MODIFIER, true, false, "Abandon", 3, 2, {"Format 1", "Nouvelle"}},
        // Cancelling left the card selected.
        {MSG_MODIFIER, false, true, "Modifiée", 4, 2, {"Modifiée", "Nouvelle"}},
    };
    for (const auto &c : cases) {
        if (c.select)
            Press(form->Cards()[0]);
        finish = c.finish;
        name = c.name;
        Send(*form, c.message);
        EXPECT_EQ(wizards, c.wizards) << c.name.toStdString();
        EXPECT_EQ(StoredCount(), c.stored) << c.name.toStdString();
        QStringList cards;
        for (QFrame *card : form->Cards())
            cards << TFrmEtiquettes2::CardLabel(card)->text();
        EXPECT_EQ(cards, c.cards) << c.name.toStdString();
    }
    // Read from storage again, not from the window. The new format comes second with the values
    // typed in the wizard, and the edited one has kept its first place.
    TEtiquettes stored;
    EXPECT_EQ(stored.GetItem(1)->TotEtiqHorizontal, 4);
    EXPECT_EQ(stored.GetItem(1)->Largeur, 48.5);
    EXPECT_EQ(stored.GetItem(0)->Nom, "Modifiée");
}

// The print request: without a selected format an information box; with
// one, the offer of classes and pupils only.
TEST_F(Etiquettes, ThePrintRequestOffersClassesAndPupils)
{
    // Catches the offer as a bare top-level widget. It is never handed to the window, so the offer
    // has to reach it by the window's own way of sending.
    struct Receiver : QWidget
    {
        // Each offer is flattened to numbers so that one comparison covers it: classes, pupils,
        // period, teachers, staff, selected identifier, number of reports. The expected 1, 1, 0,
        // 0, 0, 0, 0 offers the first two and nothing else.
        QList<QList<int>> offers;
        QObject *sender = nullptr;
        void customEvent(QEvent *event) override
        {
            // Events of another kind give a null pointer here and are ignored.
            if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(event)) {
                offers << QList<int>{o->ChooseClasses,      o->ChooseStudents, o->ChoosePeriod,
                                     o->ChooseTeachers,     o->ChooseStaff,    o->SelectedId,
                                     int(o->Reports.size())};
                sender = o->Sender;
            }
        }
    } receiver;
    Store({Format(3, 63.5, 38.1, 66, 38.1)});
    auto form = Window();
    ScriptedMessageResponder boxes({MessageAnswer::Ok});
    Send(*form, MSG_IMPRESSION);
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text, "Veuillez sélectionner un modèle d'étiquette.");
    // A refused request must stop at the box, without sending an offer as well.
    EXPECT_TRUE(receiver.offers.isEmpty());
    Press(form->Cards()[0]);
    Send(*form, MSG_IMPRESSION);
    EXPECT_EQ(receiver.offers, (QList<QList<int>>{{1, 1, 0, 0, 0, 0, 0}}));
    EXPECT_EQ(receiver.sender, form.get());
}

// The choice prints the selected format: a class's pupils who have not left;
// a pupil who left prints when chosen by name.
TEST_F(Etiquettes, TheChoicePrintsTheSelectedFormat)
{
    Store({Format(3, 63.5, 38.1, 66, 38.1, Rtf(QStringLiteral("[Nom] [Prénom]")))});
    auto form = Window();
    Press(form->Cards()[0]);
    // value(0) yields a default identifier instead of failing on an empty list. The check that
    // follows stops the test if no pupil with a class is found.
    TEleve *left = ecole->GetEleveById(school.leftIds.value(0));
    ASSERT_TRUE(left && left->Classe);
    const QString leftName = left->GetNomMajuscule() + QLatin1Char(' ') + left->PRENOM;
    const struct
    {
        // The class is chosen in both cases; the second also names the pupil who left, which is
        // the one difference that may bring him onto the labels.
        QStringList students;
        bool printed;
    } cases[] = {{{}, false}, {{QString::number(left->ELEVE_ID)}, true}};
    for (const auto &c : cases) {
        // A keeper for each case, so that the count starts again from zero and the pages are those
        // of this choice.
        PreviewKeeper preview;
        TPrintChoiceMessage choice;
        choice.Selection = {{left->Classe->CleClasse, left->Classe}};
        choice.Students = c.students;
        QApplication::sendEvent(form.get(), &choice);
        ASSERT_EQ(preview.shown, 1);
        ASSERT_NE(form->LastReport(), nullptr);
        QStringList texts;
        for (const TReportPage &page : preview.pages)
            texts << page.Texts();
        EXPECT_EQ(texts.contains(leftName), c.printed);
        EXPECT_EQ(form->ElevesImprimes().contains(left), c.printed);
        EXPECT_EQ(form->ClassesImprimees(), QList<TClasse *>{left->Classe});
        // Each label holds a single text, so the number of texts is the number of labels. With 20
        // pupils present, 20 are expected first and 21 once the one who left is named, which also
        // rules out duplicates.
        int present = 0;
        for (int i = 0; i < left->Classe->NbEleves(); ++i)
            present += !left->Classe->GetEleve(i)->FlgSortie;
        EXPECT_EQ(texts.size(), present + (c.printed ? 1 : 0));
        EXPECT_FALSE(form->LastReport()->Diagnostic());
        EXPECT_EQ(form->LastReport()->Report().Template().FindView(QStringLiteral("Cadre1")), nullptr);
    }
}

// The wizard's preview: the year's first 65 pupils, with or without frames,
// the selection left as it was.
TEST_F(Etiquettes, PreviewTakesTheYearsFirstPupils)
{
    Store({Format(3, 63.5, 38.1, 66, 38.1, Rtf(QStringLiteral("[Nom]")))});
    auto form = Window();
    // A copy, so the format previewed is not an entry of the window's list, and previewing it must
    // work without a card being selected.
    TEtiquette copy = *EtiquettesFenetre()->GetItem(0);
    for (bool frames : {false, true}) {
        PreviewKeeper preview;
        form->PreviewEtiquette(&copy, frames, false);
        EXPECT_EQ(preview.shown, 1);
        EXPECT_EQ(form->LastReport()->Eleves(), LabelPreviewPupils(*ecole));
        // The number is checked apart from the list, since the line before would also pass if both
        // sides were too short.
        EXPECT_EQ(form->LastReport()->Eleves().size(), 65);
        EXPECT_EQ(form->LastReport()->Report().Template().FindView(QStringLiteral("Cadre1")) != nullptr,
                  frames);
        EXPECT_EQ(form->SelectedFormat(), nullptr);
    }
}

// Both tabs' commands dock the one window with the main window's year.
TEST_F(Etiquettes, TheCommandsDockTheWindow)
{
    InsertUser(*DataModule1->DBItm,
               {QStringLiteral("SECRETAIRE"), QStringLiteral("-"), 1 << 5, QStringLiteral("1")});
    TLoginResult login;
    login.Kind = TLoginKind::Utilisateur;
    login.Code = QStringLiteral("SECRETAIRE");
    StartSession(login);
    RegisterEtiquettesCommands();
    {
        // The main window lives in its own block so that it is destroyed before its commands are
        // unregistered.
        TFrmMain frm(login);
        frm.show();
        const struct
        {
            int module;
            const char *name;
        } cases[] = {{kModuleSignaletique, "btnGestionnaireEtiquettes"},
                     {int(ModulesDroits.indexOf(QStringLiteral("Etablissement"))),
                      "btnGestionnaireEtiquettesEtablissement"}};
        TFrmEtiquettes2 *first = nullptr;
        for (const auto &c : cases) {
            // Tabs are found by the module number they carry, not by position. Switching comes
            // first because the command is then looked up in the bar of the current tab.
            for (int i = 0; i < frm.tabModules->count(); ++i)
                if (frm.tabModules->tabData(i).toInt() == c.module)
                    frm.tabModules->setCurrentIndex(i);
            auto *command = frm.barModule->findChild<QAction *>(QLatin1String(c.name));
            ASSERT_NE(command, nullptr) << c.name;
            EXPECT_EQ(command->text(), "Gestionnaire d'étiquettes");
            command->trigger();
            auto *docked = qobject_cast<TFrmEtiquettes2 *>(frm.DockedForm());
            ASSERT_NE(docked, nullptr);
            EXPECT_EQ(docked->Ecole(), frm.Ecole());
            EXPECT_TRUE(docked->isVisible());
            // From the second tab on, the docked window must be the very one the first command
            // docked, not another of the same type.
            if (first)
                EXPECT_EQ(docked, first);
            first = docked;
        }
    }
    // The registrations outlast the main window, so they are removed by name to keep them out of
    // the main windows of later tests.
    UnregisterModuleCommand(QStringLiteral("btnGestionnaireEtiquettes"));
    UnregisterModuleCommand(QStringLiteral("btnGestionnaireEtiquettesEtablissement"));
}

// The window with three formats, kept in the build folder.
TEST_F(Etiquettes, ScreenshotWithThreeFormats)
{
    TEtiquette adresses = Format(3, 63.5, 38.1, 66, 38.1,
                                 Rtf(QStringLiteral("[Nom] [Prénom]\n[Adresse]\n[Code Postal] [Localité]")));
    // Names of their own keep these formats from being numbered when they are stored.
    adresses.Nom = QStringLiteral("Adresses des parents");
    TEtiquette classes = Format(2, 99.1, 67.7, 101.6, 67.7, Rtf(QStringLiteral("[Classe]\n[Nom] [Prénom]")));
    classes.Nom = QStringLiteral("Classes");
    classes.ReferenceEtiq = QStringLiteral("J8167");
    TEtiquette fardes = Format(4, 48.5, 25.4, 48.5, 25.4, Rtf(QStringLiteral("[Nom]\n[Matricule]")));
    fardes.Nom = QStringLiteral("Fardes");
    Store({adresses, classes, fardes});
    auto form = Window();
    // Selects the middle card so that the picture shows both the selected colour and the ordinary
    // one.
    Press(form->Cards()[1]);
    const QImage shot = form->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    ASSERT_EQ(form->Cards().size(), 3);
    const QString dir = QStringLiteral(QUIO_SCREENSHOT_DIR);
    // Creates missing parent folders too and accepts an existing one. Its result is not looked at,
    // since saving into a missing folder fails in the check below.
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/gestionnaire-etiquettes.png")));
}

} // namespace etiquettestest
