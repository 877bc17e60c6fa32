/*
 * Drives the card designer window on a demo school and checks each action at three levels: what
 * the controls show, what the card in memory holds and what the database stores. Open gives a
 * shown window, Select makes one component current so that the edit boxes act on it, and Info
 * reads that component back from the card. Message boxes and dialogs run inside the call that
 * raises them, so the object that answers them has to exist before that call. Layout edits stay in
 * memory until a save, while importing or removing the background changes the stored picture at
 * once.
 */
#include "documents/ui/Frm_Carte.h"

#include "documents/ui/Class_Carte.h"
#include "documents/ui/tests/FrmCarteFixture.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

namespace {

class Designer : public CardsDb
{
protected:
    // A designer of the ordinary card, shown.
    std::unique_ptr<TFrmCarte> Open(bool fondamental = false)
    {
        // The school and the level are set before show(), so both are known when the window first
        // appears. The level decides which stored picture is the background: a test below expects
        // number 4 for the window opened with true, and the ordinary card uses number 1.
        auto frm = std::make_unique<TFrmCarte>();
        frm->SetEcole(ecole.get());
        frm->SetFondamental(fondamental);
        frm->show();
        return frm;
    }
    static void Select(TFrmCarte &frm, const char *code)
    {
        // The card's component index is also the row in the list, so one number serves both. A
        // failed ASSERT leaves only this helper: the failure is recorded, but the calling test
        // goes on with the selection it had.
        const int index = frm.Carte()->IndexOf(QLatin1String(code));
        ASSERT_GE(index, 0) << code;
        frm.chklstCompo->setCurrentRow(index);
    }
    // Each call fills a new structure from the card, so a value read before an edit has to be read
    // again to see its effect.
    static TInfoComposant Info(const TFrmCarte &frm, const char *code)
    {
        TInfoComposant info;
        frm.Carte()->GetComponentInfo(frm.Carte()->IndexOf(QLatin1String(code)), info);
        return info;
    }
    // A plain picture of the card's delivered size, 84 by 54. With one colour throughout, a single
    // pixel is enough to tell which picture was stored or drawn.
    static void StoreBackground(int id, QColor colour)
    {
        DataModule1->SaveSchoolImage(id, Plain(QSize(84, 54), colour));
    }
};

// Thresholds, not an exact match, leave room for small colour shifts when a picture is stored and
// drawn again: 254, 0, 0 passes, while white fails because its green is 255.
bool Reddish(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}

// No colour passes both tests: this one needs blue above 200, and Reddish needs it below 60.
bool Bluish(QRgb c)
{
    return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60;
}

// Out of the arrows' limits: the nearest limit; not a number: the text the
// box had on entering. Either is said, and a box put back changes nothing.
TEST_F(Designer, NumberBoxesAreClampedOrRestored)
{
    // Two rows depend on a limit known only once the window is open: an empty `shown` and a
    // negative `expected` both stand for the label's largest top position, read from the card in
    // the loop.
    const struct
    {
        const char *what;
        const char *component; // selected first, when set
        // A pointer to member, because the row is written before its window exists; the loop
        // applies it to the window of the round.
        QLineEdit *TFrmCarte::*box;
        QString typed;
        QString shown;
        QString said; // the start of the box's text
        std::function<int(const TFrmCarte &)> value;
        int expected;
        // A clamped number is applied to the card and marks it changed; an unreadable one is put
        // back and leaves the card unmarked.
        bool modified;
    } cases[] = {
        {"hauteur au-delà de 100", nullptr, &TFrmCarte::edCarteHaut, "150", "100",
         "La valeur 150 est en dehors des limites permises (de 0 à 100)",
         [](const TFrmCarte &f) { return f.Carte()->CardHeight; }, 100, true},
        {"largeur illisible", nullptr, &TFrmCarte::edCarteLargeur, "8x4", "84",
         "« 8x4 » n'est pas un nombre entier", [](const TFrmCarte &f) { return f.Carte()->CardWidth; }, 84,
         false},
        {"position d'un libellé sous 1", "NUM_ELEVE", &TFrmCarte::edLblGauche, "0", "1",
         "La valeur 0 est en dehors des limites permises (de 1 à ",
         [](const TFrmCarte &f) { return Info(f, "NUM_ELEVE").PosX; }, 1, true},
        {"position d'un libellé hors de la carte", "CLASSE", &TFrmCarte::edLblHaut, "99", "",
         "La valeur 99 est en dehors des limites permises (de 1 à ",
         [](const TFrmCarte &f) { return Info(f, "CLASSE").PosY; }, -1, true},
        {"taille vide", "PRENOM", &TFrmCarte::edLblTaille, "", "10", "«  » n'est pas un nombre entier",
         [](const TFrmCarte &f) { return Info(f, "PRENOM").FontSize; }, 10, false},
        {"largeur de la photo illisible", "PHOTO", &TFrmCarte::edImgLarg, "trente", "33",
         "« trente » n'est pas un nombre entier", [](const TFrmCarte &f) { return Info(f, "PHOTO").Largeur; },
         33, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a new window read from the unchanged database, so one case's clamped
        // value is not the next one's starting point.
        std::unique_ptr<TFrmCarte> frm = Open();
        if (c.component)
            Select(*frm, c.component);
        // The bottom-most place that keeps the label inside the card.
        const int maxY = c.component ? Info(*frm, c.component).MaxY : 0;
        // Built after the window is open and just before the typing, so the count below holds only
        // the boxes raised by the typing.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        TypeInto((*frm).*c.box, c.typed);
        const QString shown = c.shown.isEmpty() ? QString::number(maxY) : c.shown;
        EXPECT_EQ(((*frm).*c.box)->text(), shown);
        // ASSERT, not EXPECT, because the lines below read front(), which an empty list does not
        // have.
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().front().kind, MessageKind::Warning);
        // Only the start is compared: for the labels, the upper limit that ends the sentence
        // depends on the room left on the card.
        EXPECT_TRUE(boxes.Shown().front().text.startsWith(c.said))
            << boxes.Shown().front().text.toStdString();
        EXPECT_EQ(c.value(*frm), c.expected < 0 ? maxY : c.expected);
        EXPECT_EQ(frm->Carte()->Modified, c.modified);
        // The flag has been checked by now; clearing it lets the window go at the end of the round
        // as an unchanged one.
        frm->Carte()->Modified = false;
    }
    // Nothing reaches CARTE before a save.
    EXPECT_EQ(CardColumn("CARTE", "COMPO_HAUT").toInt(), 54);
    // The first case made the card 100 high and the third moved this label to 1, yet the table
    // still holds 54 and 35.
    EXPECT_EQ(CardColumn("NUM_ELEVE", "COMPO_POSX").toInt(), 35);
}

// The arrows step within their limits; a label's top and left move it.
TEST_F(Designer, ArrowsStepTheBoxAndApplyIt)
{
    std::unique_ptr<TFrmCarte> frm = Open();
    Select(*frm, "NUM_ELEVE");
    // The label starts at 35 across and 30 down. One step up gives 36, and one step down gives 29,
    // which moves the label towards the top of the card.
    frm->updLblGauche->StepUp();
    frm->updLblHaut->StepDown();
    EXPECT_EQ(frm->edLblGauche->text(), QStringLiteral("36"));
    EXPECT_EQ(frm->edLblHaut->text(), QStringLiteral("29"));
    EXPECT_EQ(Info(*frm, "NUM_ELEVE").PosX, 36);
    EXPECT_EQ(Info(*frm, "NUM_ELEVE").PosY, 29);
    // setText alone does not send the focus events that TypeInto sends, so the check made on
    // leaving the box plays no part. The step that follows starts at the limit of 100 and has to
    // stay there.
    frm->edCarteLargeur->setText(QStringLiteral("100"));
    frm->updLarg->StepUp();
    EXPECT_EQ(frm->edCarteLargeur->text(), QStringLiteral("100")) << "the card's width stops at 100 mm";
    EXPECT_EQ(frm->Carte()->CardWidth, 100);
}

// "Ratio" keeps the photo's proportions; the background and the bar code
// are resized as typed.
TEST_F(Designer, RatioKeepsTheProportionsOfThePhotoOnly)
{
    // The delivered card hides its background, and the panel of a hidden component is disabled, so
    // it is made visible before it is resized.
    SetCardColumn("BACKGROUND", "VISIBLE", QStringLiteral("1"));
    // The photo starts at 33 by 44. With the ratio, a width of 45 gives 45 * 4 / 3 = 60 high, and
    // a height of 20 gives 20 * 3 / 4 = 15 wide. Without it the height stays 44. The background
    // keeps its height of 54 and the bar code its width of 38, although the ratio is ticked.
    const struct
    {
        const char *component;
        bool ratio;
        QLineEdit *TFrmCarte::*box;
        QString typed;
        int width, height;
    } cases[] = {
        // The default photo is 3 wide for 4 high.
        {"PHOTO", true, &TFrmCarte::edImgLarg, "45", 45, 60},
        {"PHOTO", true, &TFrmCarte::edImgHauteur, "20", 15, 20},
        {"PHOTO", false, &TFrmCarte::edImgLarg, "45", 45, 44},
        {"BACKGROUND", true, &TFrmCarte::edImgLarg, "60", 60, 54},
        {"CODEBAR", true, &TFrmCarte::edImgHauteur, "12", 38, 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.component) + (c.ratio ? " avec ratio" : " sans ratio"));
        std::unique_ptr<TFrmCarte> frm = Open();
        Select(*frm, c.component);
        // Ticked after the selection and before the typing, so the choice is in place when the new
        // size is applied.
        frm->cbRatio->setChecked(c.ratio);
        TypeInto((*frm).*c.box, c.typed);
        EXPECT_EQ(Info(*frm, c.component).Largeur, c.width);
        EXPECT_EQ(Info(*frm, c.component).Hauteur, c.height);
        // Both boxes are read, because the one that was not typed in has to follow the calculated
        // size too.
        EXPECT_EQ(frm->edImgLarg->text(), QString::number(c.width));
        EXPECT_EQ(frm->edImgHauteur->text(), QString::number(c.height));
    }
    // Through the arrows as well: 34 wide gives 45.33, so 45 high.
    std::unique_ptr<TFrmCarte> frm = Open();
    Select(*frm, "PHOTO");
    frm->cbRatio->setChecked(true);
    // The photo starts 33 wide, so one step makes it 34.
    frm->updImgLarg->StepUp();
    EXPECT_EQ(Info(*frm, "PHOTO").Hauteur, 45);
}

// The list shows every component, ticked when shown; unticking hides it and
// disables its panel.
TEST_F(Designer, TheListTicksTheShownComponentsAndHidesThem)
{
    std::unique_ptr<TFrmCarte> frm = Open();
    QStringList ticked;
    for (int i = 0; i < frm->chklstCompo->count(); ++i)
        if (frm->chklstCompo->item(i)->checkState() == Qt::Checked)
            ticked << frm->chklstCompo->item(i)->text();
    // Hidden components stay in the list: it has 19 entries, of which the ten named below are
    // ticked.
    EXPECT_EQ(frm->chklstCompo->count(), 19);
    EXPECT_EQ(ticked, (QStringList{"Code à barre", "Photo", "Nom", "Prénom", "Classe", "Ecole", "Sortie",
                                   "CARTE D'ETUDIANT", "Libellé Libre 1", "Matricule"}));
    const int nom = frm->Carte()->IndexOf(QStringLiteral("NOM"));
    frm->chklstCompo->item(nom)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(Info(*frm, "NOM").Visible);
    // Nothing selected this component before: unticking it also makes it the current one, so the
    // panel found disabled below is its own.
    EXPECT_EQ(frm->SelectedComponent(), nom);
    EXPECT_FALSE(frm->PanComposant->isEnabled());
    EXPECT_TRUE(frm->Carte()->Modified);
}

// A save writes the layout and both print settings, which the window counts
// as changed from its showing; the program's copies follow.
TEST_F(Designer, SavingWritesTheLayoutAndThePrintSettings)
{
    // The database says 1 while the program's copies say 0 and false. The buttons ticked on
    // opening therefore show that the window reads the stored settings and not the copies.
    SetParam("FRMT_CARTE", QStringLiteral("1"));
    SetParam("COL_SORTIE", QStringLiteral("1"));
    GlobalParams.FRMT_CARTE = 0;
    GlobalParams.COL_SORTIE = false;
    std::unique_ptr<TFrmCarte> frm = Open();
    EXPECT_TRUE(frm->rbCarte->isChecked());
    EXPECT_TRUE(frm->rbOui->isChecked());
    // isVisibleTo asks whether the line would show if the card panel did, so the answer does not
    // depend on the windows around it.
    EXPECT_FALSE(frm->Carte()->Border->isVisibleTo(frm->Carte()->CardPanel))
        << "no cut line on a card printer";
    // sendEvent handles the message before it returns and does not take ownership, so one local
    // object can be sent twice.
    TWindowMessage save(MSG_ENREGISTRER);
    QApplication::sendEvent(frm.get(), &save);
    EXPECT_EQ(GlobalParams.FRMT_CARTE, 1) << "opened and saved at once";
    EXPECT_TRUE(GlobalParams.COL_SORTIE);

    Select(*frm, "NUM_ELEVE");
    ScriptedMessageResponder boxes;
    TypeInto(frm->edLblHaut, QStringLiteral("40"));
    // click() goes through the button's signals as a user's click does. These two choices stand
    // for 0 in FRMT_CARTE and 0 in COL_SORTIE, and the cut line is back on the card before
    // anything is saved.
    frm->rbA4->click();
    frm->rbNon->click();
    EXPECT_TRUE(frm->Carte()->Border->isVisibleTo(frm->Carte()->CardPanel));
    QApplication::sendEvent(frm.get(), &save);
    EXPECT_EQ(CardColumn("NUM_ELEVE", "COMPO_POSY").toInt(), 40);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'FRMT_CARTE'")).toString(),
              "0");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'COL_SORTIE'")).toString(),
              "0");
    EXPECT_EQ(GlobalParams.FRMT_CARTE, 0);
    EXPECT_FALSE(GlobalParams.COL_SORTIE);
    // A save also resets both marks of change, the card's and the print format's.
    EXPECT_FALSE(frm->Carte()->Modified);
    EXPECT_FALSE(frm->edFormatImpress->isModified());
}

// Closing with layout changes asks; Annuler keeps the window, Oui saves,
// Non drops. The print settings alone ask nothing.
TEST_F(Designer, TheClosingQuestion)
{
    // The delivered height is 54 and the typed one 60, so savedHeight tells whether the layout was
    // written: only the answer Oui does that.
    const struct
    {
        const char *what;
        bool settingsChanged;
        bool layoutChanged;
        QMessageBox::StandardButton answer; // NoButton: no question expected
        bool closed;
        int savedHeight;
    } cases[] = {
        {"rien changé", false, false, QMessageBox::NoButton, true, 54},
        {"réglages d'impression seulement", true, false, QMessageBox::NoButton, true, 54},
        {"Annuler", true, true, QMessageBox::Cancel, false, 54},
        {"Non", true, true, QMessageBox::No, true, 54},
        {"Oui", true, true, QMessageBox::Yes, true, 60},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<TFrmCarte> frm = Open();
        if (c.settingsChanged)
            frm->rbCarte->click();
        if (c.layoutChanged)
            TypeInto(frm->edCarteHaut, QStringLiteral("60"));
        QStringList asked;
        bool closed = false;
        {
            // close() asks its question and waits for the answer before it returns, so the handler
            // has to be in place first. The inner block removes it again before the checks. A
            // dialog that is not a message box is rejected and not noted in `asked`.
            ScopedModalHandler answer([&](QDialog &dialog) {
                auto *box = qobject_cast<QMessageBox *>(&dialog);
                if (!box)
                    return int(QDialog::Rejected);
                asked << box->text();
                box->button(c.answer)->click();
                return box->result();
            });
            closed = frm->close();
        }
        EXPECT_EQ(asked, c.answer == QMessageBox::NoButton
                             ? QStringList()
                             : QStringList{QStringLiteral("Voulez-vous sauvegarder vos modifications ?")});
        EXPECT_EQ(closed, c.closed);
        // Closing releases the card, so the pointer is null afterwards; after Annuler both the
        // window and its card remain.
        EXPECT_EQ(frm->Carte() != nullptr, !c.closed) << "the card lives until the window closes";
        EXPECT_EQ(CardColumn("CARTE", "COMPO_HAUT").toInt(), c.savedHeight);
        // In the second case the print setting was changed and the window closed without a
        // question: the stored value is still 0, so the change was dropped.
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'FRMT_CARTE'")).toString(),
            c.answer == QMessageBox::Yes ? "1" : "0");
        // The cases share one database, and each expects to start from a height of 54 and a print
        // format of 0.
        SetCardColumn("CARTE", "COMPO_HAUT", 54);
        SetParam("FRMT_CARTE", QStringLiteral("0"));
    }
}

// The designer prints the design as it is, saved or not, for the chosen
// pupils, on its own preview, and logs nothing even once printed.
// Removing the background prints white cards; the next showing has none.
TEST_F(Designer, BackgroundRemovedThenCardsPrinted)
{
    SetCardColumn("BACKGROUND", "VISIBLE", QStringLiteral("1"));
    StoreBackground(1, Qt::red);
    const TEleve &eleve = PresentPupil(false);
    std::unique_ptr<TFrmCarte> frm = Open();
    ASSERT_FALSE(frm->ImgBackGround.isNull());
    Select(*frm, "NUM_ELEVE");
    TypeInto(frm->edLblHaut, QStringLiteral("40"));
    // Sends the choice for one pupil and returns the pages that were previewed. The preview is
    // shown, printed to a PDF file and closed inside SendChoice, so its pages can be read on the
    // next line. They are returned as a copy, because the object holding them ends with the
    // lambda.
    auto print = [&] {
        ScriptedMessageResponder boxes; // the delivered bar code is wide enough: no question
        PreviewAnswer preview(true);
        SendChoice(*frm, 0, {QString::number(eleve.ELEVE_ID)});
        EXPECT_EQ(boxes.Shown().size(), 0);
        EXPECT_EQ(preview.got.shown, 1);
        return preview.got.pages;
    };

    const std::vector<TReportPage> before = print();
    // One colour is taken from each page that has a picture, so a size of 1 means a single such
    // page.
    ASSERT_EQ(BackgroundColours(before).size(), 1);
    EXPECT_TRUE(Reddish(BackgroundColours(before).front()));
    const TPageItem *matricule = Text(before.front(), eleve.GetMatriculeCle());
    ASSERT_NE(matricule, nullptr);
    // The unsaved position: 100 tenths of margin, then 35 and 40 mm into the card.
    EXPECT_EQ(Tenths(matricule->rect.left()), 100 + 350);
    EXPECT_EQ(Tenths(matricule->rect.top()), 100 + 400);

    {
        // The block ends this responder before print() sets up its own.
        ScriptedMessageResponder boxes{MessageAnswer::Yes};
        frm->SpeedButton1->click();
        EXPECT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown().front().text,
                  QStringLiteral("Voulez-vous supprimer l'arrière-plan actuel ?"));
    }
    // The picture leaves the database on confirmation, without a save of the layout.
    EXPECT_TRUE(DataModule1->LoadSchoolImageGraphic(1).isEmpty());
    const std::vector<TReportPage> after = print();
    ASSERT_EQ(BackgroundColours(after).size(), 1);
    // The card still draws a picture first, now a white one, so the list has one colour and is not
    // empty.
    EXPECT_EQ(BackgroundColours(after).front(), qRgb(255, 255, 255));
    EXPECT_EQ(LogCount(), 0) << "the designer's prints are no pupil's documents";
    EXPECT_EQ(CardColumn("NUM_ELEVE", "COMPO_POSY").toInt(), 30) << "printing saves nothing";

    {
        // The moved label was never saved, so closing asks about it. Answering Non drops the
        // position, but the removed background stays removed, as the next window shows.
        ScopedModalHandler dropChanges([](QDialog &dialog) {
            auto *box = qobject_cast<QMessageBox *>(&dialog);
            if (!box)
                return int(QDialog::Rejected);
            box->button(QMessageBox::No)->click();
            return box->result();
        });
        EXPECT_TRUE(frm->close());
    }
    std::unique_ptr<TFrmCarte> again = Open();
    EXPECT_TRUE(again->ImgBackGround.isNull());
    EXPECT_TRUE(again->Carte()->BackgroundBitmap.isNull());
}

// Import stores the picture of the edited level at once; export writes that
// level's picture where the user says; a file that is no picture is refused.
TEST_F(Designer, BackgroundImportAndExportOfTheEditedLevel)
{
    // The ordinary card's picture is red and the imported one blue, so a picture written to the
    // wrong level shows by its colour.
    StoreBackground(1, Qt::red);
    QTemporaryDir dir;
    const QString bleu = dir.filePath(QStringLiteral("bleu.bmp"));
    const QString casse = dir.filePath(QStringLiteral("casse.bmp"));
    const QString sortie = dir.filePath(QStringLiteral("export.bmp"));
    ASSERT_TRUE(Plain(QSize(84, 54), Qt::blue).save(bleu, "BMP"));
    {
        // The content starts with the two letters of a bitmap file but holds no picture. The block
        // closes the file, so its bytes are on disk before the window reads it.
        QFile f(casse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("BM pas une image");
    }
    SetCardColumn("BACKGROUND", "VISIBLE", QStringLiteral("1"));
    std::unique_ptr<TFrmCarte> frm = Open(true);
    EXPECT_EQ(frm->BackgroundImageId(), 4);
    Select(*frm, "BACKGROUND");
    EXPECT_TRUE(frm->PanBackground->isVisibleTo(frm.get()));
    // Builds the answer to a file dialog. The path is captured by copy because the handler
    // outlives this call. The result has to be kept in a named variable: a temporary would be gone
    // before the button is clicked.
    auto answerFile = [](const QString &path) {
        return ScopedModalHandler([path](QDialog &dialog) {
            auto *files = qobject_cast<QFileDialog *>(&dialog);
            if (!files)
                return int(QDialog::Rejected);
            files->selectFile(path);
            // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call
            // is virtual, so the file dialog's own version still runs.
            static_cast<QDialog *>(files)->accept();
            return files->result();
        });
    };
    {
        // Two answers are needed here: the handler chooses the file, and the responder then closes
        // the message that refuses it.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        ScopedModalHandler answer = answerFile(casse);
        frm->btnAjoutFait->click();
        ASSERT_EQ(boxes.Shown().size(), 1);
        // Only both ends of the sentence are compared, since the file's name stands between them.
        EXPECT_TRUE(boxes.Shown().front().text.startsWith(QStringLiteral("Le fichier « ")));
        EXPECT_TRUE(boxes.Shown().front().text.endsWith(
            QStringLiteral("» n'est pas une image lisible : l'arrière-plan n'a pas été changé.")));
    }
    EXPECT_TRUE(DataModule1->LoadSchoolImageGraphic(4).isEmpty());
    {
        ScopedModalHandler answer = answerFile(bleu);
        frm->btnAjoutFait->click();
    }
    QImage stored;
    ASSERT_TRUE(DataModule1->LoadSchoolImage(4, stored));
    EXPECT_TRUE(Bluish(stored.pixel(40, 27)));
    // The open card shows the new picture at once. The pixel at 40, 27 lies near the middle of the
    // 84 by 54 picture.
    EXPECT_TRUE(Bluish(frm->Carte()->BackgroundBitmap.pixel(40, 27)));
    ASSERT_TRUE(DataModule1->LoadSchoolImage(1, stored));
    EXPECT_TRUE(Reddish(stored.pixel(40, 27))) << "the ordinary card's picture stays";
    {
        ScopedModalHandler answer = answerFile(sortie);
        frm->Button2->click();
    }
    // The exported picture is read back from disk, so the check covers the file and not the
    // window's copy. It has to be found readable before a pixel is taken from it.
    const QImage exported(sortie);
    ASSERT_FALSE(exported.isNull());
    EXPECT_TRUE(Bluish(exported.pixel(40, 27)));
}

// A broken stored background: the loader's message, and the card without it.
TEST_F(Designer, AnUnreadableBackgroundIsSaidAndLeftOut)
{
    // Inserted with SQL because StoreBackground can only store a real picture.
    Exec(QStringLiteral("INSERT INTO IMAGE_ECOLE (IMAGE_ID, IMAGE_PIC) VALUES (1, :bPic)"),
         {{QStringLiteral("bPic"), QByteArray("pas un JPEG")}});
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    std::unique_ptr<TFrmCarte> frm = Open();
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown().front().text,
              QStringLiteral("Le format de l'image de fond de la carte d'étudiant est incorrect.\r\n"
                             "Veuillez modifier celle-ci en remplaçant le fond ou en le supprimant"));
    ASSERT_NE(frm->Carte(), nullptr);
    // An unreadable background does not make the card invalid: it opens with its other components.
    EXPECT_TRUE(frm->Carte()->IsValid);
    EXPECT_TRUE(frm->Carte()->BackgroundBitmap.isNull());
}

// Without the card's row: the card's messages, and the window closes.
TEST_F(Designer, WithoutTheCardsRowTheWindowClosesItself)
{
    Exec(QStringLiteral("DELETE FROM CARTE WHERE CODE = 'CARTE'"));
    ScriptedMessageResponder boxes{MessageAnswer::Ok, MessageAnswer::Ok};
    std::unique_ptr<TFrmCarte> frm = Open();
    // Runs the pending events, so a closing left to the event loop has taken place before the
    // checks.
    QApplication::processEvents();
    ASSERT_EQ(boxes.Shown().size(), 2);
    EXPECT_EQ(boxes.Shown().back().text, QStringLiteral("Impossible de créer la carte d'étudiant."));
    EXPECT_FALSE(frm->isVisible());
    EXPECT_EQ(frm->Carte(), nullptr);
}

// 6026: the designer offers no report, the classes and the pupils.
TEST_F(Designer, ThePrintOfferAsksForClassesOrPupils)
{
    std::unique_ptr<TFrmCarte> frm = Open();
    // The offer's values are copied here because the event is gone once it has been handled.
    struct Offer
    {
        QStringList reports;
        bool classes, students, period, teachers;
        int selectedId;
        QObject *sender;
    };
    // Stands in for the print wizard. It is neither shown nor registered: being alive when the
    // request is sent is enough to receive the offer. FromEvent gives null for other events, which
    // are ignored.
    struct Wizard : QWidget
    {
        QList<Offer> offers;
        void customEvent(QEvent *e) override
        {
            if (const TPrintOfferMessage *o = TPrintOfferMessage::FromEvent(e))
                offers.append({o->Reports, o->ChooseClasses, o->ChooseStudents, o->ChoosePeriod,
                               o->ChooseTeachers, o->SelectedId, o->Sender});
        }
    } wizard;
    TWindowMessage request(MSG_IMPRESSION);
    QApplication::sendEvent(frm.get(), &request);
    ASSERT_EQ(wizard.offers.size(), 1);
    const Offer &o = wizard.offers.front();
    EXPECT_TRUE(o.reports.isEmpty());
    EXPECT_TRUE(o.classes && o.students);
    EXPECT_FALSE(o.period || o.teachers);
    EXPECT_EQ(o.selectedId, 0);
    // The sender is kept because the wizard's choice has to go back to the window that made the
    // offer.
    EXPECT_EQ(o.sender, frm.get());
}

// The designer with the delivered card, kept in the build folder.
TEST_F(Designer, ScreenshotOfTheDefaultCard)
{
    std::unique_ptr<TFrmCarte> frm = Open();
    // A fixed size gives the fixed positions that are checked below.
    frm->resize(frm->minimumSize());
    EXPECT_EQ(frm->PanDesign->geometry(), QRect(415, 30, 300, 300));
    // The card is drawn at 3 pixels for each millimetre, so 84 by 54 becomes 252 by 162.
    EXPECT_EQ(frm->Carte()->CardPanel->geometry(), QRect(0, 0, 84 * 3, 54 * 3));
    EXPECT_EQ(frm->lblNomComposant2->text(), QStringLiteral("Arrière-plan")) << "line 0 is shown";
    const QImage shot = frm->grab().toImage();
    // Left of the bar code, under the photo.
    const QPoint card = frm->PanDesign->mapTo(frm.get(), QPoint(6, 150));
    // The point 6, 150 of the panel lies 2 mm from the left and 50 mm down, inside the card, and
    // is converted to the window's coordinates before the pixel is read.
    EXPECT_EQ(shot.pixelColor(card), QColor(Qt::white)) << "the card is drawn on the grey area";
    const QString dir = QStringLiteral(QUIO_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    EXPECT_TRUE(shot.save(dir + QStringLiteral("/carte-definition.png"), "PNG"));
}

} // namespace
