// The student card's mock-up: built from CARTE, edited, saved, filled with a
// pupil, printed as shown, and its printed cards logged once printed.

#include "core/GridCodes.h"
#include "documents/tests/CardsFixture.h"
#include "documents/ui/CardLayouts.h"
#include "documents/ui/Class_Carte.h"
#include "platform/barcode/TBarcode2.h"
#include "platform/report/ReportPainter.h"
#include "platform/report/ui/Frm_Apercu.h"
#include "tests/support/main/PdfPages.h"

#include <QDir>
#include <QFontMetrics>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

// Fixture for the mock-up tests. Components are looked up by their CARTE code, so a test does not
// depend on the order of the rows. Positions in the table are millimetres and the screen shows 3
// pixels for each, which is how most expected numbers below are reached.
class Carte : public CardsDb
{
protected:
    Carte() { host.resize(400, 400); }

    // The layout is read from the table during construction, so a test changes columns and
    // settings before calling this. Omitted pictures are null images.
    std::unique_ptr<TCarte> Make(bool fondamental = false, const QImage &photo = QImage(),
                                 const QImage &background = QImage())
    {
        return std::make_unique<TCarte>(&host, 0, 0, photo, background, fondamental);
    }
    // The cast is unchecked: pass the code of a text zone, not of a picture. A code that isn't on
    // the card gives null.
    static QLabel *Label(TCarte &c, const char *code)
    {
        const int i = c.IndexOf(QLatin1String(code));
        return i < 0 ? nullptr : static_cast<QLabel *>(c.Components[size_t(i)].Control);
    }
    // The index goes on unchecked, and IndexOf answers -1 for an absent code, so call this for
    // components known to be there.
    static TInfoComposant Info(TCarte &c, const char *code)
    {
        TInfoComposant info;
        c.GetComponentInfo(c.IndexOf(QLatin1String(code)), info);
        return info;
    }
    // Every row of a layout, as text, to compare before and after.
    static QStringList Rows(int flag = 0)
    {
        TQuery q(&Db());
        // The fixed order lets two calls be compared line by line. Flag 0 selects the ordinary
        // layout, 1 the one for the fundamental level.
        q.SQL().Add(QStringLiteral("SELECT * FROM CARTE WHERE FLG_FONDAMENTAL = :iFlg ORDER BY CARTE_ID"));
        q.ParamByName(QStringLiteral("iFlg")).SetAsInteger(flag);
        q.Open();
        QStringList rows;
        for (q.First(); !q.Eof(); q.Next()) {
            QStringList cells;
            for (int f = 0; f < q.FieldCount(); ++f)
                cells << q.Fields(f).AsString();
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // Parent of the card panels. As a member of the fixture it outlives the mock-ups that tests
    // hold in local variables.
    QWidget host;
};

TEST_F(Carte, TheDefaultCardAsAMockUp)
{
    const QImage photo = Plain(QSize(60, 80), Qt::gray);
    const QImage background = Plain(QSize(10, 10), Qt::yellow);
    auto c = Make(false, photo, background);
    ASSERT_TRUE(c->IsValid);
    EXPECT_EQ(c->CardPanel->parentWidget(), &host);
    // A card of 84 by 54 mm at 3 pixels a millimetre: 84 * 3 = 252 and 54 * 3 = 162.
    EXPECT_EQ(c->CardPanel->geometry(), QRect(0, 0, 252, 162));
    EXPECT_EQ(c->Border->geometry(), QRect(0, 0, 252, 162));
    EXPECT_EQ(c->Count, 19);
    QStringList list;
    c->ListComponents(list);
    EXPECT_EQ(list.mid(0, 5), QStringList({QStringLiteral("Arrière-plan"), QStringLiteral("Code à barre"),
                                           QStringLiteral("Photo"), QStringLiteral("Nom"),
                                           QStringLiteral("Prénom")}));
    EXPECT_EQ(list.last(), QStringLiteral("Responsable de l'élève"));
    // Width over height of the picture handed in: 60 / 80.
    EXPECT_DOUBLE_EQ(c->PhotoRatio, 0.75);
    EXPECT_EQ(c->PhotoImage->Picture(), photo);
    EXPECT_EQ(c->BackgroundImage->Picture(), background);
    EXPECT_EQ(c->SchoolName, QStringLiteral("Institut des Deux Rives"));
    EXPECT_FALSE(c->Modified);

    const struct
    {
        const char *code;
        QRect pixels; // labels: position only
        bool visible;
        // 0 marks a picture control, compared by its full geometry. A label's size depends on the
        // font's metrics, so its position and font are checked instead.
        int pixelSize;
    } cases[] = {
        {"BACKGROUND", {0, 0, 252, 162}, false, 0},
        {"CODEBAR", {15, 138, 114, 18}, true, 0},
        {"PHOTO", {3, 3, 99, 132}, true, 0},
        {"NOM", {105, 39, 0, 0}, true, 13},
        {"SORTIE", {105, 108, 0, 0}, true, 12},
        {"LIBELLE1", {105, 21, 0, 0}, true, 11},
        {"ANNEE_SCOL", {30, 30, 0, 0}, false, 9},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.code);
        const QWidget *w = c->Components[size_t(c->IndexOf(QLatin1String(k.code)))].Control;
        // isHidden reads the control's own flag. isVisible would be false for all of them, as the
        // host window is not shown.
        EXPECT_EQ(!w->isHidden(), k.visible);
        if (k.pixelSize == 0) {
            EXPECT_EQ(w->geometry(), k.pixels);
            continue;
        }
        EXPECT_EQ(w->pos(), k.pixels.topLeft());
        const auto *label = static_cast<const QLabel *>(w);
        EXPECT_EQ(label->font().family(), QStringLiteral("Tahoma"));
        EXPECT_EQ(label->font().pixelSize(), k.pixelSize);
        EXPECT_TRUE(label->autoFillBackground()) << "the silver zone shows";
        EXPECT_EQ(label->palette().color(QPalette::Window), QColor(192, 192, 192));
    }
    EXPECT_TRUE(Label(*c, "ECOLE")->font().bold());
    // MaxX and MaxY are the furthest position that keeps the component on the card with 1 mm to
    // spare: 84 - 33 - 1 = 50 and 54 - 44 - 1 = 9.
    const TInfoComposant photoInfo = Info(*c, "PHOTO");
    EXPECT_EQ(QList<int>({photoInfo.PosX, photoInfo.PosY, photoInfo.Largeur, photoInfo.Hauteur, photoInfo.MaxX,
                          photoInfo.MaxY}),
              QList<int>({1, 1, 33, 44, 50, 9}));
    // The photo keeps its proportions when resized, and its 33 by 44 mm zone has the same 0.75
    // ratio; the bar code may be stretched freely.
    EXPECT_FALSE(photoInfo.IgnoreRatio);
    EXPECT_TRUE(Info(*c, "CODEBAR").IgnoreRatio);
    // The bar code control shows the sample from its left edge.
    EXPECT_EQ(c->BarcodeImage->Picture().size(), QSize(114, 18));
    // Halfway down the 18 pixel height, in the first column: a black pixel there means a bar
    // starts at the very edge, with no blank before it.
    EXPECT_EQ(c->BarcodeImage->Picture().pixelColor(0, 9), QColor(Qt::black));
}

TEST_F(Carte, LabelZonesArePaddedToOneMoreThanTheirLength)
{
    // These edits come before Make, which reads them. The zone is filled with spaces up to BD_LONG
    // + 1 characters: 6 gives "Classe" one space, 15 gives 16, which "CARTE D'ETUDIANT" already
    // fills. With 0 no space is added, so "Bonjour" keeps its 7.
    SetCardColumn("CLASSE", "BD_LONG", 6);                 // "Classe": exactly as long
    SetCardColumn("LIBCARTE", "BD_LONG", 15);              // "CARTE D'ETUDIANT": longer
    SetCardColumn("LIBELLE1", "CUSTOM_LIBELLE", "Bonjour"); // free text, BD_LONG 0
    SetCardColumn("LIBELLE2", "CUSTOM_LIBELLE", "Ici");
    SetCardColumn("LIBELLE2", "BD_LONG", 5);
    auto c = Make();
    const struct
    {
        const char *code;
        const char *text;
        int length;
    } cases[] = {
        {"NOM", "Nom", 31},
        {"CLASSE", "Classe", 7},
        {"LIBCARTE", "CARTE D'ETUDIANT", 16},
        {"LIBELLE1", "Bonjour", 7},
        {"LIBELLE2", "Ici", 6},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.code);
        const QLabel *label = Label(*c, k.code);
        EXPECT_EQ(label->text().size(), k.length);
        EXPECT_EQ(label->text().trimmed(), QLatin1String(k.text));
        // Together with the trimmed comparison this proves that the padding is at the end and not
        // in front.
        EXPECT_TRUE(label->text().startsWith(QLatin1String(k.text)));
        // The spaces are measured too, so the padding is what reserves room on the card for a
        // longer value.
        EXPECT_EQ(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text()));
    }
    // The component's information carries the padded text as well: "Ici" and three spaces, 6
    // characters for a BD_LONG of 5.
    EXPECT_EQ(Info(*c, "LIBELLE2").CustomLibelle, QStringLiteral("Ici   "));
}

TEST_F(Carte, MissingRows)
{
    const struct
    {
        const char *what;
        const char *deleted;
        // Losing the row of the card itself brings a second message and no mock-up at all; losing
        // a component brings one message and a card with 18 components instead of 19.
        QStringList messages;
        bool valid;
        int count;
    } cases[] = {
        {"carte",
         "CARTE",
         {QStringLiteral("Impossible de localiser le composant : CARTE\r\ndans la base de données."),
          QStringLiteral("Impossible de créer la carte d'étudiant.")},
         false,
         0},
        {"code postal",
         "CP",
         {QStringLiteral("Impossible de localiser le composant : CP\r\ndans la base de données.")},
         true,
         18},
        {"photo",
         "PHOTO",
         {QStringLiteral("Impossible de localiser le composant : PHOTO\r\ndans la base de données.")},
         true,
         18},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        Exec(QStringLiteral("DELETE FROM CARTE WHERE CODE = :sCode"), {{QStringLiteral("sCode"), k.deleted}});
        // In place before Make, because the messages come up during construction. One answer is
        // queued for each expected message, and the responder goes away at the end of the case.
        ScriptedMessageResponder boxes;
        for (int i = 0; i < k.messages.size(); ++i)
            boxes.Script(MessageAnswer::Ok);
        auto c = Make();
        QStringList shown;
        for (const MessageRequest &box : boxes.Shown())
            shown << box.text;
        // Comparing the whole list checks the order of the messages and that none is added.
        EXPECT_EQ(shown, k.messages);
        EXPECT_EQ(c->IsValid, k.valid);
        EXPECT_EQ(c->Count, k.count);
        EXPECT_EQ(c->IndexOf(QLatin1String(k.deleted)), -1);
        if (!k.valid)
            EXPECT_EQ(c->CardPanel, nullptr);
        Schema::Ensure(Db(), true); // the row back for the next case
    }
    // Without a photo row there is no photo control, and no ratio.
    Exec(QStringLiteral("DELETE FROM CARTE WHERE CODE = 'PHOTO'"));
    // A picture is supplied this time, to show that it is the missing row, not a missing picture,
    // that leaves the control null and the ratio at 0 instead of 0.75.
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    auto c = Make(false, Plain(QSize(60, 80), Qt::gray));
    EXPECT_EQ(c->PhotoImage, nullptr);
    EXPECT_EQ(c->PhotoRatio, 0);
}

TEST_F(Carte, MovesStayInsideTheCard)
{
    // Without padding the label is as narrow as its text, which leaves it room to move sideways.
    SetCardColumn("NOM", "BD_LONG", 0);
    auto c = Make();
    const int nom = c->IndexOf(QStringLiteral("NOM"));
    QWidget *label = c->Components[size_t(nom)].Control;
    const int maxX = Info(*c, "NOM").MaxX;
    // The moves to x = 3, 4 and 5 below must lie within the label's range for their expected
    // answers to mean anything.
    ASSERT_GT(maxX, 5);
    // The cases build on each other: a label stays where the previous one left it. A label found
    // beyond MaxX is pulled back to it, keeps its own y and the asked place is dropped; the hidden
    // label then still stands at that spot. Height is not limited: y = 70 on a 54 mm card is
    // accepted and gives 210 pixels.
    const struct
    {
        const char *what;
        std::function<void()> before;
        int x, y;
        bool answer, modified;
        QPoint pixels;
    } cases[] = {
        {"same place", [] {}, 35, 13, true, false, {105, 39}},
        {"moved", [] {}, 3, 40, true, true, {9, 120}},
        {"no vertical check", [] {}, 3, 70, true, true, {9, 210}},
        {"sticking out to the right",
         [&] { label->move((maxX + 2) * 3, 30); },
         4,
         4,
         false,
         false,
         {maxX * 3, 30}},
        {"hidden", [&] { c->SetComponentVisible(nom, false), c->Modified = false; }, 5, 5, false, false,
         {maxX * 3, 30}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        k.before();
        // Cleared after the preparation, so what is read below comes from MoveComponent alone.
        c->Modified = false;
        EXPECT_EQ(c->MoveComponent(nom, k.x, k.y), k.answer);
        EXPECT_EQ(c->Modified, k.modified);
        EXPECT_EQ(label->pos(), k.pixels);
    }
    // Pictures resize only while shown.
    const int photo = c->IndexOf(QStringLiteral("PHOTO"));
    c->Modified = false;
    // Millimetres again: 20 by 30 becomes 60 by 90 pixels, and the lowest allowed position follows
    // the new height, 54 - 30 - 1 = 23.
    c->ResizeImage(photo, 20, 30);
    EXPECT_EQ(c->PhotoImage->size(), QSize(60, 90));
    EXPECT_TRUE(c->Modified);
    EXPECT_EQ(Info(*c, "PHOTO").MaxY, 54 - 30 - 1);
    c->SetComponentVisible(photo, false);
    // Ignored while the photo is hidden: the control keeps 60 by 90 pixels instead of going to 30
    // by 30.
    c->ResizeImage(photo, 10, 10);
    EXPECT_EQ(c->PhotoImage->size(), QSize(60, 90));
}

TEST_F(Carte, AFontSizeThatPushesTheLabelOutIsRefusedYetCounts)
{
    SetCardColumn("PRENOM", "BD_LONG", 0);
    auto c = Make();
    const int prenom = c->IndexOf(QStringLiteral("PRENOM"));
    QLabel *label = Label(*c, "PRENOM");
    const struct
    {
        const char *what;
        int size;
        std::uint8_t style;
        int colour;
        // Point size expected afterwards. The refused 40 leaves the 11 of the case before, so the
        // order of the cases matters.
        int kept;
        bool bold;
    } cases[] = {
        {"a larger size that fits", 11, 0, 0, 11, false},
        {"a size that pushes it out", 40, 0, 0, 11, false},
        {"the same size, bold and red", 11, kCardFontBold, 255, 11, true},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        c->Modified = false;
        c->SetLabelFont(prenom, k.size, k.style, k.colour);
        // The size is read from the label and from the component's information: a refusal has to
        // leave both at the old value.
        EXPECT_EQ(CardLabelPointSize(label), k.kept);
        EXPECT_EQ(Info(*c, "PRENOM").FontSize, k.kept);
        EXPECT_EQ(label->font().bold(), k.bold);
        EXPECT_EQ(label->palette().color(QPalette::WindowText), CardColour(k.colour));
        // True for the refused size too: the call itself marks the card as modified, whether or
        // not the size is kept.
        EXPECT_TRUE(c->Modified);
        const TInfoComposant info = Info(*c, "PRENOM");
        // Whatever was asked, the label still fits between its position and the card's right edge.
        EXPECT_LE(info.PosX, info.MaxX);
    }
}

TEST_F(Carte, ASaveReloadsAsTheSameLayoutForItsLevel)
{
    SetCardColumn("NOM", "BD_LONG", 0);
    // Set before Make(true): with the setting at 0 the same call gives the ordinary layout, as the
    // end of this test shows.
    SetParam("PRJ_CAR_FO", QStringLiteral("1"));
    Schema::Ensure(Db());
    // Taken before any change, to prove later that saving one level leaves the rows of the other
    // alone.
    const QStringList ordinary = Rows(0);
    auto c = Make(true);
    const int nom = c->IndexOf(QStringLiteral("NOM")), photo = c->IndexOf(QStringLiteral("PHOTO")),
              libre = c->IndexOf(QStringLiteral("LIBELLE1")), langue = c->IndexOf(QStringLiteral("LANGUE"));
    // One change of each kind, so that a column forgotten by Save shows up in the comparison: card
    // size, position, picture size, font, free text, and visibility in both directions.
    c->SetCardWidth(90);
    c->SetCardHeight(58);
    c->MoveComponent(nom, 2, 50);
    c->ResizeImage(photo, 25, 30);
    c->SetLabelFont(nom, 9, kCardFontItalic | kCardFontUnderline, 33023);
    c->SetCustomText(libre, QStringLiteral("Bienvenue"));
    c->SetComponentVisible(langue, true);
    c->SetComponentVisible(c->IndexOf(QStringLiteral("SORTIE")), false);
    ASSERT_TRUE(c->Modified);
    // The state is copied before Save and compared with what a second mock-up reads back, so the
    // check covers writing and reading together.
    std::vector<TInfoComposant> saved(size_t(c->Count));
    for (int i = 0; i < c->Count; ++i)
        c->GetComponentInfo(i, saved[size_t(i)]);
    EXPECT_TRUE(c->Save());
    EXPECT_FALSE(c->Modified);

    auto again = Make(true);
    EXPECT_EQ(again->CardWidth, 90);
    EXPECT_EQ(again->CardHeight, 58);
    ASSERT_EQ(again->Count, c->Count);
    // Components are paired by index, which holds because both mock-ups load the same rows; the
    // trace names the one that differs.
    for (int i = 0; i < again->Count; ++i) {
        SCOPED_TRACE(again->Components[size_t(i)].Code.toStdString());
        TInfoComposant info;
        again->GetComponentInfo(i, info);
        EXPECT_EQ(info, saved[size_t(i)]);
    }
    EXPECT_EQ(Rows(0), ordinary) << "the ordinary layout is another one";
    // Read straight from the table for flag 1, so the value is known to be stored there and not
    // just remembered by the mock-up.
    EXPECT_EQ(CardColumn("NOM", "COMPO_POSY", 1).toInt(), 50);

    // Without the setting a fundamental card is the ordinary one.
    SetParam("PRJ_CAR_FO", QStringLiteral("0"));
    // Asked for the fundamental card again, it now comes back with the ordinary 84 mm width and
    // the name at y = 13, not the saved 90 and 50.
    auto plain = Make(true);
    EXPECT_EQ(plain->CardWidth, 84);
    EXPECT_EQ(Info(*plain, "NOM").PosY, 13);
}

TEST_F(Carte, TheBarcodeMustBeWiderThan34Millimetres)
{
    auto c = Make();
    const int bar = c->IndexOf(QStringLiteral("CODEBAR"));
    const struct
    {
        int width;
        // The limit itself is too narrow: 34 fails and 35 passes. A hidden bar code passes at any
        // width, since nothing has to be read.
        bool shown, wide;
    } cases[] = {{26, true, false}, {34, true, false}, {35, true, true}, {26, false, true}};
    for (const auto &k : cases) {
        // One number for both inputs: 26 shown gives 261, 26 hidden gives 260.
        SCOPED_TRACE(k.width * 10 + k.shown);
        // Shown first because a hidden picture refuses to be resized: without this the hidden case
        // would keep the previous 35 mm and prove nothing.
        c->SetComponentVisible(bar, true);
        c->ResizeImage(bar, k.width, 6);
        c->SetComponentVisible(bar, k.shown);
        EXPECT_EQ(c->IsBarcodeWideEnough(), k.wide);
    }
    // Another symbology has no such limit.
    c->SetComponentVisible(bar, true);
    c->ResizeImage(bar, 20, 6);
    // The bar code object is reached through a shared module, so this changes the symbology for
    // whoever uses it next. It is set back to Codabar below, and the check between is an EXPECT so
    // that line is still reached on failure.
    ComposantModule().Barcode().SetTyp(bcCode128B);
    EXPECT_TRUE(c->IsBarcodeWideEnough());
    ComposantModule().Barcode().SetTyp(bcCodeCodabar);
}

TEST_F(Carte, APupilOnTheMockUp)
{
    TEleve &e = PresentPupil(false);
    // The code 0 is what the "Sortie non autorisée" text below comes from.
    SetExit(e.ELEVE_ID, 0);
    tAdresseEleve a;
    a.ADRESSE = QStringLiteral("Rue Haute");
    a.NUMERO = QStringLiteral("7");
    e.SetAdresse(a);
    const struct
    {
        bool colourExit;
        // With the option on, the refused exit is written in red; off, it stays black like the
        // other texts.
        int exitColour;
    } cases[] = {{false, 0}, {true, 255}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.colourExit);
        // A new mock-up for each case, as ShowStudent overwrites the sample texts.
        auto c = Make();
        c->ShowStudent(e, k.colourExit);
        EXPECT_EQ(Label(*c, "NOM")->text(), e.GetNomMajuscule());
        EXPECT_EQ(Label(*c, "PRENOM")->text(), e.PRENOM);
        EXPECT_EQ(Label(*c, "CLASSE")->text(), e.Classe->GetLibelle());
        EXPECT_EQ(Label(*c, "NUM_ELEVE")->text(), e.GetMatriculeCle());
        EXPECT_EQ(Label(*c, "ECOLE")->text(), QStringLiteral("Institut des Deux Rives"));
        EXPECT_EQ(Label(*c, "SORTIE")->text(), QStringLiteral("Sortie non autorisée"));
        EXPECT_EQ(Label(*c, "SORTIE")->palette().color(QPalette::WindowText), CardColour(k.exitColour));
        EXPECT_EQ(Label(*c, "LIBCARTE")->text(), QStringLiteral("CARTE D'ETUDIANT"));
        EXPECT_EQ(Label(*c, "ADRESSE")->text(), QStringLiteral("Rue Haute,7")) << "filled while hidden";
        EXPECT_EQ(Label(*c, "LANGUE")->text(), QStringLiteral("Langue")) << "hidden, left alone";
        EXPECT_FALSE(Label(*c, "NOM")->autoFillBackground()) << "transparent once filled";
        // Showing a pupil is not an edit of the layout, so it must not leave the card marked as
        // needing a save.
        EXPECT_FALSE(c->Modified);
        if (k.colourExit) {
            // The host is shrunk to the panel so that the grabbed image is the card and nothing
            // around it. The pixels tested are at half height: the two edges, then a spot just
            // inside the right one.
            host.resize(c->CardPanel->size());
            const QImage shot = host.grab().toImage();
            EXPECT_EQ(shot.size(), QSize(252, 162));
            EXPECT_EQ(shot.pixelColor(0, 80), QColor(Qt::black)) << "the cut line";
            EXPECT_EQ(shot.pixelColor(251, 80), QColor(Qt::black));
            EXPECT_EQ(shot.pixelColor(247, 80), QColor(Qt::white));
            QDir().mkpath(QStringLiteral(QUIO_SCREENSHOT_DIR));
            shot.save(QStringLiteral(QUIO_SCREENSHOT_DIR "/carte-eleve-maquette.png"));
        }
    }
    // Without a class object the year label of the study's class code.
    tEtudeEleve etude = e.GetEtude();
    etude.CLASSE_CODE = QStringLiteral("1 D1 1C");
    e.SetEtude(etude);
    // The class is detached to force the fallback on the study's class code, and put back at the
    // end because the pupil belongs to the school data, not to this test.
    TClasse *classe = e.Classe;
    e.Classe = nullptr;
    auto c = Make();
    c->ShowStudent(e, false);
    EXPECT_EQ(Label(*c, "CLASSE")->text(), GridCodeToYearLabel(QStringLiteral("1 D1 1C")));
    // Without this, two empty texts would pass the comparison above.
    EXPECT_FALSE(Label(*c, "CLASSE")->text().isEmpty());
    e.Classe = classe;
}

TEST_F(Carte, PrintsTheDesignAsShown)
{
    SetCardColumn("NOM", "BD_LONG", 0);
    // The small white square is told apart from the other pictures by its 8 by 8 size.
    auto c = Make(false, QImage(), Plain(QSize(8, 8), Qt::white));
    const int nom = c->IndexOf(QStringLiteral("NOM"));
    c->SetComponentVisible(c->IndexOf(QStringLiteral("BACKGROUND")), true);
    // Printing has to follow the mock-up, not the table: the move, the font and the hidden first
    // name are never saved in this test.
    c->MoveComponent(nom, 3, 48);           // unsaved
    c->SetLabelFont(nom, 12, kCardFontBold, 0);
    c->SetComponentVisible(c->IndexOf(QStringLiteral("PRENOM")), false);
    TEleve &e = PresentPupil(false);
    TPagePrinter prn;
    SetParam("FRMT_CARTE", QStringLiteral("0"));
    // Logging is asked for, so the one printed card comes back as one entry; nothing is said here
    // about it being stored.
    const TCardLogEntries entries =
        c->PrintCards(prn, {QString::number(e.ELEVE_ID)}, *ecole, true, false);
    ASSERT_EQ(entries.size(), 1u);
    const TReportPage &page = prn.Pages().front();
    const TPageItem *name = Text(page, e.GetNomMajuscule());
    ASSERT_NE(name, nullptr);
    // Tenths of a millimetre: on the sheet the card starts 10 mm in and down, and the name lies 3
    // and 48 mm further, hence 130 and 580.
    EXPECT_EQ(QPoint(Tenths(name->rect.left()), Tenths(name->rect.top())), QPoint(100 + 30, 100 + 480));
    EXPECT_TRUE(name->font.bold());
    // 12 points: 16 pixels on screen, a cell of 53 tenths on paper.
    EXPECT_NEAR(Tenths(name->rect.height()), 53, 1);
    EXPECT_EQ(Text(page, e.PRENOM), nullptr);
    const std::vector<const TPageItem *> pictures = Items(page, TPageItemKind::Picture);
    ASSERT_EQ(pictures.size(), 2u) << "background and bar code; no photo";
    // The background comes first in the page's items, ahead of the bar code. It is stretched over
    // the full 84 by 54 mm card.
    EXPECT_EQ(pictures[0]->image.size(), QSize(8, 8));
    EXPECT_EQ(QRect(Tenths(pictures[0]->rect.left()), Tenths(pictures[0]->rect.top()),
                    Tenths(pictures[0]->rect.width()), Tenths(pictures[0]->rect.height())),
              QRect(100, 100, 840, 540));
    // The mock-up keeps its sample and its design.
    EXPECT_EQ(Label(*c, "NOM")->pos(), QPoint(9, 144));
    EXPECT_EQ(c->BarcodeImage->Picture().size(), QSize(114, 18));
    // Printing neither saves the layout nor clears the mark of unsaved changes, and the bar code
    // control still shows its sample rather than the pupil's code.
    EXPECT_TRUE(c->Modified);
}

TEST_F(Carte, ABrokenBackgroundIsReportedAndTheLayoutStays)
{
    const QStringList before = Rows();
    // Bytes that start like another format and hold no image, so the loading has to fail on the
    // content.
    Exec(QStringLiteral("INSERT INTO IMAGE_ECOLE (IMAGE_ID, IMAGE_PIC) VALUES (1, :bPic)"),
         {{QStringLiteral("bPic"), QByteArray("GIF89a, pas une image JPEG")}});
    QImage background;
    {
        // Limited to the loading: the one message must come from LoadSchoolImage, and not from
        // building the card afterwards.
        ScriptedMessageResponder boxes{MessageAnswer::Ok};
        EXPECT_FALSE(DataModule1->LoadSchoolImage(1, background));
        ASSERT_EQ(boxes.Shown().size(), 1);
        EXPECT_EQ(boxes.Shown()[0].text,
                  QStringLiteral("Le format de l'image de fond de la carte d'étudiant est incorrect.\r\n"
                                 "Veuillez modifier celle-ci en remplaçant le fond ou en le supprimant"));
    }
    // The image left by the failed load is passed on as it is: the card must still be valid, with
    // an empty background control.
    auto c = Make(false, QImage(), background);
    ASSERT_TRUE(c->IsValid);
    c->SetComponentVisible(c->IndexOf(QStringLiteral("BACKGROUND")), true);
    EXPECT_TRUE(c->BackgroundImage->Picture().isNull());
    TPagePrinter prn;
    c->PrintCards(prn, {QString::number(school.studentIds[0])}, *ecole, false, false);
    // The background is switched on but has no picture, so it adds no item to the page.
    EXPECT_EQ(Items(prn.Pages().front(), TPageItemKind::Picture).size(), 1u) << "the bar code alone";
    EXPECT_EQ(Rows(), before);
}

// The cards composed on the preview are logged once a print job of them ends.
TEST_F(Carte, PrintedCardsAreLoggedOnceTheJobEnds)
{
    // Receives one PDF for each printed case and is deleted with its contents when the test ends.
    QTemporaryDir dir;
    auto c = Make();
    QStringList ids;
    for (int i = 0; i < 3; ++i)
        ids << QString::number(PresentPupil(false, i).ELEVE_ID);
    const struct
    {
        const char *what;
        bool log, print, composeAgain;
        int logged;
    } cases[] = {
        {"printed", true, true, false, 3},
        {"closed unprinted", true, false, false, 0},
        {"no log asked", false, true, false, 0},
        {"composed again without log, then printed", true, true, true, 0},
    };
    // The log is not emptied between cases, so its count is compared with a running total.
    int total = 0;
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        TFrmApercu f;
        f.Printer().setOutputFormat(QPrinter::PdfFormat);
        f.Printer().setOutputFileName(dir.filePath(QLatin1String(k.what) + QStringLiteral(".pdf")));
        // The entries are tied to the preview at this point, and stored when a print from it ends.
        RegisterCardLogs(f, c->PrintCards(f.PagePrinter(), ids, *ecole, k.log, false));
        // Three cards fit on a single sheet.
        EXPECT_EQ(f.Edit1->text(), QStringLiteral("1/1"));
        // Composing again replaces what was registered: the new entries are empty, so the print
        // that follows logs nothing although the first composition asked for it.
        if (k.composeAgain)
            RegisterCardLogs(f, c->PrintCards(f.PagePrinter(), ids, *ecole, false, false));
        f.show();
        EXPECT_EQ(LogCount(), total) << "nothing before the print";
        if (k.print)
            f.ToolButton1->click();
        // Closing must not log either; in the unprinted case this is the last chance for an entry
        // to slip in.
        f.close();
        total += k.logged;
        EXPECT_EQ(LogCount(), total);
        // One entry for the pupil from the first case, and no more later: the total stays at 3,
        // and 3 / 3 = 1.
        EXPECT_EQ(LogCount(ids[0].toInt()), k.logged ? 1 : total / 3);
    }
}

// The codes a reader finds on a page drawn at `dpi` (Debian's zbarimg),
// without Codabar's start and stop characters; sorted.
QStringList CardsDecodedCodes(const TReportPage &page, int dpi, const QString &png)
{
    const double pxPerUnit = dpi / 25.4 / kReportUnitsPerMm; // the image's size only
    // Rounded up so that the last partial pixel isn't cut off. At 300 dpi a width of 210 mm is
    // 2480.3 pixels and becomes 2481.
    QImage image(QSize(int(std::ceil(page.size.width() * pxPerUnit)), int(std::ceil(page.size.height() * pxPerUnit))),
                 QImage::Format_RGB32);
    // The resolution has to be set before painting, as the page is scaled by it: 300 dpi is 11811
    // dots a metre.
    image.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    // A new QImage holds undefined pixels, and the reader needs a plain white ground.
    image.fill(Qt::white);
    {
        // In a block of its own, so the painter has finished with the image before it is saved.
        QPainter painter(&image); // the page maps its units to the image's resolution
        DrawReportPage(painter, page);
    }
    // A text that can't be a pupil's code: the caller's comparison fails and its message tells
    // why.
    if (!image.save(png))
        return {QStringLiteral("(PNG non écrit)")};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("-Scodabar.enable"), png});
    zbar.waitForFinished(60000);
    QStringList codes;
    for (const QString &line : QString::fromUtf8(zbar.readAllStandardOutput()).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QStringLiteral("Codabar:"), Qt::CaseInsensitive))
            continue;
        // Takes what follows the first colon, then drops one letter from A to D at each end:
        // "Codabar:A12345B" gives "12345".
        QString code = line.section(QLatin1Char(':'), 1);
        static const QRegularExpression ends(QStringLiteral("^[A-D]|[A-D]$"));
        codes << code.remove(ends);
    }
    // The reader lists codes in the order it finds them, which need not be the order of the cards;
    // the caller sorts its own list too.
    codes.sort();
    return codes;
}

// Every demo pupil's card, on an A4 sheet and on the card printer (300 dpi),
// gives back the pupil's code, and on each card the zones neither overlap
// nor lose a character.
TEST_F(Carte, EveryDemoPupilsCardReadsBackItsCode)
{
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) absent";
    QStringList ids;
    QMap<QString, QString> expected; // ELEVE_ID -> code
    for (int id : school.studentIds) {
        const TEleve *e = ecole->GetEleveById(id);
        if (!e)
            continue;
        ids << QString::number(id);
        // Same choice as the bar code is expected to make: the MATRICULE when it isn't blank, else
        // the CTI_ID, both without outer spaces.
        const QString code = !e->MATRICULE.trimmed().isEmpty() ? e->MATRICULE.trimmed() : e->CTI_ID.trimmed();
        ASSERT_FALSE(code.isEmpty()) << id;
        expected.insert(QString::number(id), code);
        // Each pupil gets a photo so that its zone is on the card and takes part in the overlap
        // check.
        SetPhoto(id, Plain(QSize(30, 40), Qt::gray));
    }
    // Guards against a nearly empty school, with which the loops below would prove little.
    ASSERT_GE(ids.size(), 50);
    auto c = Make();
    ASSERT_TRUE(c->IsValid);
    EXPECT_TRUE(c->IsBarcodeWideEnough());
    QTemporaryDir dir;
    const struct
    {
        const char *what;
        const char *format;
        int perPage;
    } cases[] = {{"A4", "0", 8}, {"imprimante à cartes", "1", 1}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        SetParam("FRMT_CARTE", QLatin1String(k.format));
        TPagePrinter prn;
        c->PrintCards(prn, ids, *ecole, false, false);
        // Division rounded up: 50 pupils at 8 a page give (50 + 7) / 8 = 7 pages, the last one
        // partly filled.
        ASSERT_EQ(int(prn.Pages().size()), (int(ids.size()) + k.perPage - 1) / k.perPage);
        for (size_t p = 0; p < prn.Pages().size(); ++p) {
            const TReportPage &page = prn.Pages()[p];
            QStringList want;
            // Page p starts at pupil p * perPage: page 1 of the A4 sheets holds the pupils 8 to
            // 15. The minimum stops the last page at the end of the list.
            for (int i = int(p) * k.perPage; i < std::min(int(ids.size()), int(p + 1) * k.perPage); ++i)
                want << expected.value(ids[i]);
            want.sort();
            EXPECT_EQ(CardsDecodedCodes(page, 300, dir.filePath(QStringLiteral("%1-%2.png").arg(k.format).arg(p))),
                      want)
                << "page " << p;
            if (k.perPage != 1)
                continue;
            // One card a page: its zones apart, each within the card.
            const TEleve &e = Pupil(ids[int(p)].toInt());
            // A pupil without a class gives an empty text, which is skipped below. Finding the
            // others as they stand shows that no character was cut.
            const QStringList texts = {e.GetNomMajuscule(), e.PRENOM, e.Classe ? e.Classe->GetLibelle() : QString(),
                                       e.GetMatriculeCle(), QStringLiteral("Institut des Deux Rives"),
                                       QStringLiteral("CARTE D'ETUDIANT")};
            for (const QString &t : texts)
                if (!t.isEmpty())
                    EXPECT_NE(Text(page, t), nullptr) << "whole: " << t.toStdString();
            std::vector<const TPageItem *> zones;
            // Frames and lines are left out: they are meant to surround or touch the zones.
            for (const TPageItem &item : page.items)
                if (item.kind == TPageItemKind::Text || item.kind == TPageItemKind::Picture)
                    zones.push_back(&item);
            // The six texts above, the photo and the bar code make eight.
            ASSERT_GE(zones.size(), 8u);
            // On the card printer's page the card lies 1 mm from the corner, against 10 mm on the
            // A4 sheet.
            const QRectF card(QPointF(1, 1) * kReportUnitsPerMm, QSizeF(84, 54) * kReportUnitsPerMm);
            for (size_t a = 0; a < zones.size(); ++a) {
                EXPECT_TRUE(card.adjusted(-0.01, -0.01, 0.01, 0.01).contains(zones[a]->rect))
                    << zones[a]->text.toStdString();
                // Starting at a + 1 compares each pair once and no zone with itself.
                for (size_t b = a + 1; b < zones.size(); ++b) {
                    const QRectF both = zones[a]->rect.intersected(zones[b]->rect);
                    // Zones may share an edge: a sliver under 0.01 square units comes from
                    // rounding and isn't counted as an overlap.
                    EXPECT_TRUE(both.isEmpty() || both.width() * both.height() < 0.01)
                        << zones[a]->text.toStdString() << " / " << zones[b]->text.toStdString();
                }
            }
        }
    }
}

} // namespace
