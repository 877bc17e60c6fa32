// The student card's table, its rows and settings, a pupil's values and the
// print layouts composed from a card as its mock-up would give it.

#include "documents/CardPrinting.h"
#include "documents/tests/CardsFixture.h"
#include "documents/tests/PdfText.h"
#include "documents/tests/PrintableArea.h"
#include "platform/DbError.h"
#include "platform/report/ReportPainter.h"

#include <QDate>
#include <QTemporaryDir>

namespace {

using Cards = CardsDb;

// ---------------------------------------------------------------- table

// The year the test database was made in, by the machine's calendar: the
// fixture fixes the program's clock only afterwards.
QString CardsAnneeCourante()
{
    // The school year changes in August: July 2025 still gives "2024 - 2025", August 2025 gives
    // "2025 - 2026".
    const QDate jour = QDate::currentDate();
    const int annee = jour.month() <= 7 ? jour.year() - 1 : jour.year();
    return QStringLiteral("%1 - %2").arg(annee).arg(annee + 1);
}

// Checks a sample of the delivered rows column by column, then damages the table and lets a forced
// Schema::Ensure repair it. The repair must put back what is missing and leave alone what the
// school has changed.
TEST_F(Cards, DefaultRowsAreTheDeliveredLayout)
{
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM CARTE")).toInt(), 20);
    const struct
    {
        const char *code;
        int id;
        const char *libelle;
        const char *type;
        int haut, larg, x, y, bdLong, size;
        // An empty variant turns into an empty string, as a NULL column does, so {} stands for a
        // column without a value.
        QVariant bold, visible;
    } rows[] = {
        {"CARTE", 1, "Carte", "0", 54, 84, 0, 0, 0, 0, {}, {}},
        {"BACKGROUND", 2, "Arrière-plan", "0", 54, 84, 0, 0, 0, 7, "0", "0"},
        {"CODEBAR", 3, "Code à barre", "0", 6, 38, 5, 46, 0, 0, {}, "1"},
        {"PHOTO", 4, "Photo", "0", 44, 33, 1, 1, 0, 0, {}, "1"},
        {"ECOLE", 8, "Ecole", "0", 0, 0, 35, 1, 40, 8, "1", "1"},
        {"LIBELLE1", 13, "Libellé Libre 1", "1", 0, 0, 35, 7, 0, 8, "0", "1"},
        {"RESPONSABL", 20, "Responsable de l'élève", "0", 0, 0, 35, 19, 30, 7, "0", "0"},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.code);
        EXPECT_EQ(CardColumn(r.code, "CARTE_ID").toInt(), r.id);
        EXPECT_EQ(CardColumn(r.code, "LIBELLE").toString(), QString::fromUtf8(r.libelle));
        EXPECT_EQ(CardColumn(r.code, "COMPO_TYPE").toString(), QLatin1String(r.type));
        EXPECT_EQ(CardColumn(r.code, "COMPO_HAUT").toInt(), r.haut);
        EXPECT_EQ(CardColumn(r.code, "COMPO_LARG").toInt(), r.larg);
        EXPECT_EQ(CardColumn(r.code, "COMPO_POSX").toInt(), r.x);
        EXPECT_EQ(CardColumn(r.code, "COMPO_POSY").toInt(), r.y);
        EXPECT_EQ(CardColumn(r.code, "BD_LONG").toInt(), r.bdLong);
        EXPECT_EQ(CardColumn(r.code, "FONT_SIZE").toInt(), r.size);
        EXPECT_EQ(CardColumn(r.code, "FONT_BOLD").toString(), r.bold.toString());
        EXPECT_EQ(CardColumn(r.code, "VISIBLE").toString(), r.visible.toString());
    }
    // The first free text carries the school year of the settings at the
    // database's creation: a new database starts in the current one.
    EXPECT_EQ(CardColumn("LIBELLE1", "CUSTOM_LIBELLE").toString(), CardsAnneeCourante());
    // Two rows go and a third is moved. After the repair the name is back at its delivered 35
    // while the first name keeps its 50, and the count is 20 again. The recreated free text now
    // takes the year from the fixture's settings, 2024 - 2025, whatever the machine's date.
    Exec(QStringLiteral("DELETE FROM CARTE WHERE CODE IN ('LIBELLE1', 'NOM')"));
    SetCardColumn("PRENOM", "COMPO_POSX", 50);
    Schema::Ensure(Db(), true);
    EXPECT_EQ(CardColumn("LIBELLE1", "CUSTOM_LIBELLE").toString(), QStringLiteral("2024 - 2025"));
    EXPECT_EQ(CardColumn("NOM", "COMPO_POSX").toInt(), 35);
    EXPECT_EQ(CardColumn("PRENOM", "COMPO_POSX").toInt(), 50) << "a row of the school is kept";
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM CARTE")).toInt(), 20);
}

// An older database holds the first, narrower bar code: at the upgrade a
// layout still as then delivered takes the wider code; a layout the school
// changed around it keeps every row.
TEST_F(Cards, TheUpgradeWidensTheBarcodeOfAnUntouchedLayoutOnly)
{
    // Each case names one change by the school, or none, in the layout given by flag. The two
    // layouts are judged apart, so the other one is checked as well.
    const struct
    {
        const char *what;
        const char *code; // the school's change, or none
        const char *column;
        int value;
        int flag;
        bool widened;
    } cases[] = {
        {"livrée", nullptr, nullptr, 0, 0, true},
        {"livrée, fondamental", nullptr, nullptr, 0, 1, true},
        {"code déplacé", "CODEBAR", "COMPO_POSX", 8, 0, false},
        {"libellé agrandi", "LIBCARTE", "FONT_SIZE", 12, 0, false},
        {"sortie déplacée", "SORTIE", "COMPO_POSY", 40, 0, false},
        {"carte plus large", "CARTE", "COMPO_LARG", 86, 1, false},
    };
    // The fundamental layout exists only once this setting is on and the schema has been ensured
    // again; the cases below need both layouts.
    SetParam("PRJ_CAR_FO", QStringLiteral("1"));
    Schema::Ensure(Db());
    ASSERT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM CARTE WHERE FLG_FONDAMENTAL = 1")).toInt(), 20);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Puts both layouts back to the older delivered values before each case, since the case
        // before has upgraded or changed them. A new case that changes another column must have
        // that column reset here too.
        for (int flag : {0, 1}) {
            SetCardColumn("CARTE", "COMPO_LARG", 84, flag);
            SetCardColumn("CODEBAR", "COMPO_LARG", 26, flag);
            SetCardColumn("CODEBAR", "COMPO_POSX", 6, flag);
            SetCardColumn("CODEBAR", "COMPO_POSY", 46, flag);
            SetCardColumn("LIBCARTE", "COMPO_POSX", 39, flag);
            SetCardColumn("LIBCARTE", "COMPO_POSY", 45, flag);
            SetCardColumn("LIBCARTE", "FONT_SIZE", 10, flag);
            SetCardColumn("SORTIE", "COMPO_POSY", 37, flag);
            SetCardColumn("ECOLE", "FONT_SIZE", 10, flag);
        }
        // A case with a change leaves the other layout untouched, so that one must be widened. A
        // case without one spoils the other layout by a font size of 11 instead, so that one must
        // stay narrow. Either way each run has one layout of each sort.
        if (c.code)
            SetCardColumn(c.code, c.column, c.value, c.flag);
        else
            SetCardColumn("LIBCARTE", "FONT_SIZE", 11, 1 - c.flag); // the other layout is the school's
        // The stored version decides whether the upgrade runs. The database was made at the
        // current one, so it is set back to 1 for each case; the plain Ensure then has a step to
        // do.
        Exec(QStringLiteral("UPDATE QUIO_SCHEMA SET VERSION = 1 WHERE MODULE = 'cards'"));
        Schema::Ensure(Db());
        const QList<int> bar = {CardColumn("CODEBAR", "COMPO_LARG", c.flag).toInt(),
                                CardColumn("CODEBAR", "COMPO_POSX", c.flag).toInt(),
                                CardColumn("CODEBAR", "COMPO_POSY", c.flag).toInt(),
                                CardColumn("LIBCARTE", "COMPO_POSX", c.flag).toInt(),
                                CardColumn("LIBCARTE", "COMPO_POSY", c.flag).toInt(),
                                CardColumn("SORTIE", "COMPO_POSY", c.flag).toInt(),
                                CardColumn("ECOLE", "FONT_SIZE", c.flag).toInt()};
        // The older values in the order of the list above. Only the bar code's x (index 1) and the
        // exit text's y (index 5) can differ by a case's change; the caption's size and the card's
        // width are not in the list, so those cases expect it as it stands.
        QList<int> kept = {26, 6, 46, 39, 45, 37, 10};
        if (c.code && QLatin1String(c.code) == QLatin1String("CODEBAR"))
            kept[1] = 8;
        if (c.code && QLatin1String(c.code) == QLatin1String("SORTIE"))
            kept[5] = 40;
        // A widened layout moves as a whole: the bar code grows from 26 to 38 and shifts from 6 to
        // 5, the caption goes from (39, 45) to (35, 41), the exit text from 37 up to 36, and the
        // school's name shrinks from 10 to 8.
        EXPECT_EQ(bar, c.widened ? QList<int>({38, 5, 46, 35, 41, 36, 8}) : kept);
        EXPECT_EQ(CardColumn("CODEBAR", "COMPO_LARG", 1 - c.flag).toInt(), c.code ? 38 : 26)
            << "the other layout";
        // The version advances even when a layout was left as it was, so the upgrade does not come
        // back to it at the next start.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT VERSION FROM QUIO_SCHEMA WHERE MODULE = 'cards'")).toInt(), 2);
    }
}

// Follows the second layout through three calls of Schema::Ensure: nothing with the setting off,
// the missing rows once it is on, and no more rows after a forced repair.
TEST_F(Cards, TheFundamentalCopyFollowsTheSettingAndKeepsRowsThere)
{
    auto count = [](int flag) {
        return Scalar(QStringLiteral("SELECT COUNT(*) FROM CARTE WHERE FLG_FONDAMENTAL = %1").arg(flag)).toInt();
    };
    Schema::Ensure(Db());
    EXPECT_EQ(count(1), 0) << "PRJ_CAR_FO off";

    // A fundamental row the school already has stays as it is.
    Exec(QStringLiteral("INSERT INTO CARTE (CARTE_ID, CODE, LIBELLE, COMPO_POSX, FLG_FONDAMENTAL) "
                        "VALUES (54, 'NOM', 'Nom', 61, 1)"));
    // With the setting on, Ensure adds the 19 rows the fundamental layout lacks and keeps the one
    // inserted above. Its id 54 lies within the 50 to 69 the layout occupies, and its position of
    // 61 shows it was not overwritten by the ordinary row's.
    SetParam("PRJ_CAR_FO", QStringLiteral("1"));
    Schema::Ensure(Db());
    EXPECT_EQ(count(0), 20);
    EXPECT_EQ(count(1), 20);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MIN(CARTE_ID) FROM CARTE WHERE FLG_FONDAMENTAL = 1")).toInt(), 50);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MAX(CARTE_ID) FROM CARTE WHERE FLG_FONDAMENTAL = 1")).toInt(), 69);
    EXPECT_EQ(CardColumn("NOM", "COMPO_POSX", 1).toInt(), 61);
    EXPECT_EQ(CardColumn("PRENOM", "COMPO_POSY", 1).toInt(), 18);
    // The copy takes over the ordinary row's text, which dates from the creation of the database,
    // and so the machine's school year rather than 2024 - 2025.
    EXPECT_EQ(CardColumn("LIBELLE1", "CUSTOM_LIBELLE", 1).toString(), CardsAnneeCourante());
    Schema::Ensure(Db(), true);
    EXPECT_EQ(count(1), 20) << "a repair copies nothing twice";
}

TEST_F(Cards, TheLoaderReadsTheRowOfTheLevel)
{
    // The ordinary and the fundamental row are made to differ in title, position, size, style and
    // colour, so that reading the wrong one shows in each field compared below.
    SetCardColumn("NOM", "COMPO_POSX", 40);
    SetCardColumn("NOM", "FONT_ITAL", "1");
    SetCardColumn("NOM", "FONT_COLOR", 33023);
    Exec(QStringLiteral("INSERT INTO CARTE (CARTE_ID, CODE, LIBELLE, COMPO_POSX, FONT_SIZE, VISIBLE, "
                        "FLG_FONDAMENTAL) VALUES (54, 'NOM', 'Nom F', 12, 14, '1', 1)"));
    const struct
    {
        const char *what;
        const char *prjCarFo;
        bool fondamental;
        int flag;
        const char *libelle;
        int posX, size;
        std::uint8_t style;
        int colour;
    } cases[] = {
        {"ordinaire", "0", false, 0, "Nom", 40, 10, kCardFontItalic, 33023},
        {"fondamental sans second modèle", "0", true, 0, "Nom", 40, 10, kCardFontItalic, 33023},
        {"ordinaire avec second modèle", "1", false, 0, "Nom", 40, 10, kCardFontItalic, 33023},
        {"fondamental avec second modèle", "1", true, 1, "Nom F", 12, 14, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        SetParam("PRJ_CAR_FO", QLatin1String(c.prjCarFo));
        // The flag is 1 only when the pupil is of the fundamental level and the school uses a
        // second layout. The second case shows why both count: a fundamental row exists, yet with
        // the setting off the ordinary one is read.
        ASSERT_EQ(CardLayoutFlag(c.fondamental), c.flag);
        const TInfoComposant info = LoadCardComponent(Db(), c.flag, QStringLiteral("NOM"));
        EXPECT_EQ(info.Libelle, QString::fromUtf8(c.libelle));
        EXPECT_EQ(info.Kind, 1);
        EXPECT_EQ(info.PosX, c.posX);
        EXPECT_EQ(info.FontSize, c.size);
        EXPECT_EQ(info.FontStyle, c.style);
        EXPECT_EQ(info.FontColor, c.colour);
    }
    SetParam("PRJ_CAR_FO", QStringLiteral("0"));
    // Beyond the row's own columns the loader derives traits from the code: a free text is custom,
    // the background ignores its proportions, and Kind tells a label (1) from a picture (0).
    const TInfoComposant libre = LoadCardComponent(Db(), 0, QStringLiteral("LIBELLE1"));
    EXPECT_TRUE(libre.IsCustom);
    EXPECT_EQ(libre.BdLong, 0);
    EXPECT_TRUE(LoadCardComponent(Db(), 0, QStringLiteral("BACKGROUND")).IgnoreRatio);
    EXPECT_EQ(LoadCardComponent(Db(), 0, QStringLiteral("PHOTO")).Kind, 0);

    Exec(QStringLiteral("DELETE FROM CARTE WHERE CODE = 'CP'"));
    // Takes over from the fixture's responder for this one box and answers Ok. A missing row is
    // not an exception: the user is told, and the caller gets a component whose Libelle is "-1".
    ScriptedMessageResponder boxes{MessageAnswer::Ok};
    EXPECT_EQ(LoadCardComponent(Db(), 0, QStringLiteral("CP")).Libelle, QStringLiteral("-1"));
    ASSERT_EQ(boxes.Shown().size(), 1);
    EXPECT_EQ(boxes.Shown()[0].text,
              QStringLiteral("Impossible de localiser le composant : CP\r\ndans la base de données."));
}

TEST_F(Cards, ASaveWritesTheRowsAndTheSettingsInOneTransaction)
{
    // Holds what the layout's editor has read. SaveCardLayout gets it along with the new values,
    // so that it can tell a row changed by someone else in the meantime from one still as it was
    // shown.
    TCardLayoutShown shown;
    const TInfoComposant carte = LoadCardComponent(Db(), 0, QStringLiteral("CARTE"));
    shown.cardWidth = carte.Largeur;
    shown.cardHeight = carte.Hauteur;
    for (const char *code : {"NOM", "PHOTO", "LIBELLE1"})
        shown.components.push_back({QLatin1String(code), LoadCardComponent(Db(), 0, QLatin1String(code))});
    TInfoComposant nom = LoadCardComponent(Db(), 0, QStringLiteral("NOM"));
    nom.PosX = 20, nom.PosY = 21, nom.FontSize = 12, nom.FontColor = 255, nom.Visible = false;
    nom.FontStyle = kCardFontBold | kCardFontUnderline;
    // The title of a component is not part of a save: the row must still read "Nom" afterwards.
    // Only a free text's own wording, CUSTOM_LIBELLE, is written.
    nom.Libelle = QStringLiteral("jamais écrit");
    TInfoComposant photo = LoadCardComponent(Db(), 0, QStringLiteral("PHOTO"));
    photo.PosX = 2, photo.Largeur = 30, photo.Hauteur = 40;
    TInfoComposant libre = LoadCardComponent(Db(), 0, QStringLiteral("LIBELLE1"));
    libre.CustomLibelle = QStringLiteral("Bienvenue");
    // Saved under a code the table does not have. The save must neither fail nor insert it: the
    // count stays at 20.
    TInfoComposant missing = nom;
    const std::vector<TCardComponentSave> rows = {
        {QStringLiteral("NOM"), nom},
        {QStringLiteral("PHOTO"), photo},
        {QStringLiteral("LIBELLE1"), libre},
        {QStringLiteral("ABSENT"), missing},
    };
    // Deleted before the settings are read into shown, so that the snapshot and the table agree
    // that it is missing when the save runs.
    Exec(QStringLiteral("DELETE FROM PARAM WHERE CODE_PARAM = 'COL_SORTIE'"));
    GlobalParams.FRMT_CARTE = 0;
    ReadCardSettingsShown(Db(), shown);
    SaveCardLayout(Db(), 0, 90, 60, rows, {QStringLiteral("1"), true}, shown);

    EXPECT_EQ(CardColumn("CARTE", "COMPO_LARG").toInt(), 90);
    EXPECT_EQ(CardColumn("CARTE", "COMPO_HAUT").toInt(), 60);
    EXPECT_EQ(CardColumn("NOM", "COMPO_POSX").toInt(), 20);
    EXPECT_EQ(CardColumn("NOM", "COMPO_POSY").toInt(), 21);
    EXPECT_EQ(CardColumn("NOM", "VISIBLE").toString(), QStringLiteral("0"));
    EXPECT_EQ(CardColumn("NOM", "FONT_SIZE").toInt(), 12);
    EXPECT_EQ(CardColumn("NOM", "FONT_COLOR").toInt(), 255);
    EXPECT_EQ(CardColumn("NOM", "FONT_BOLD").toString(), QStringLiteral("1"));
    EXPECT_EQ(CardColumn("NOM", "FONT_ITAL").toString(), QStringLiteral("0"));
    EXPECT_EQ(CardColumn("NOM", "FONT_UNDE").toString(), QStringLiteral("1"));
    EXPECT_EQ(CardColumn("NOM", "LIBELLE").toString(), QStringLiteral("Nom"));
    EXPECT_EQ(CardColumn("PHOTO", "COMPO_LARG").toInt(), 30);
    EXPECT_EQ(CardColumn("PHOTO", "COMPO_HAUT").toInt(), 40);
    EXPECT_EQ(CardColumn("LIBELLE1", "CUSTOM_LIBELLE").toString(), QStringLiteral("Bienvenue"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM CARTE")).toInt(), 20);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'FRMT_CARTE'")).toString(),
              QStringLiteral("1"));
    EXPECT_FALSE(Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'COL_SORTIE'")).isValid())
        << "a missing setting is not created";
    // The settings in memory follow the save. The exit colour is switched on there even though its
    // row in PARAM was missing and stays so.
    EXPECT_EQ(GlobalParams.FRMT_CARTE, 1);
    EXPECT_TRUE(GlobalParams.COL_SORTIE);

    // A refused write undoes the rows written before it: here the name's
    // position, which another workstation moved since.
    Exec(QStringLiteral("UPDATE CARTE SET COMPO_POSX = 5 WHERE CODE = 'NOM'"));
    nom.PosX = 33;
    // The snapshot was taken before the name was moved to 5, so the save is refused. The card's
    // new 70 by 50 and the new format belong to the same transaction and must not remain either;
    // the settings in memory keep their value too.
    EXPECT_THROW(SaveCardLayout(Db(), 0, 70, 50, {{QStringLiteral("NOM"), nom}}, {QStringLiteral("0"), {}}, shown),
                 EDatabaseError);
    EXPECT_EQ(CardColumn("NOM", "COMPO_POSX").toInt(), 5);
    EXPECT_EQ(CardColumn("CARTE", "COMPO_LARG").toInt(), 90);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT VALEUR FROM PARAM WHERE CODE_PARAM = 'FRMT_CARTE'")).toString(),
              QStringLiteral("1"));
    EXPECT_EQ(GlobalParams.FRMT_CARTE, 1);
}

// ---------------------------------------------------------------- values

TEST_F(Cards, APupilsValues)
{
    // The values come from three places: the pupil in memory, the rows read by LoadCardPupilData
    // and the card settings. Changes to the pupil are made on the object, while the authorised
    // person and the exit permission must be in the database before that call.
    TEleve &e = PresentPupil(false);
    e.NOM = QStringLiteral("Dupré");
    e.PRENOM = QStringLiteral("Léa");
    e.MATRICULE = QStringLiteral("100001");
    tAdresseEleve a;
    a.ADRESSE = QStringLiteral("Rue Haute");
    a.NUMERO = QStringLiteral("7");
    a.CODE_POSTAL = QStringLiteral("5000");
    a.LOCALITE = QStringLiteral("Namur");
    // The address is filled in as a separate value, so the pupil only has it once it is handed
    // back; the study record below is likewise fetched, changed and set again.
    e.SetAdresse(a);
    tEtudeEleve etude = e.GetEtude();
    etude.CODE_RELIGION = QStringLiteral("CAT");
    etude.CODE_LANGUE = QStringLiteral("NL");
    etude.CODE_LANGUE_2 = QString();
    etude.CODE_LANGUE_3 = QStringLiteral("DE");
    e.SetEtude(etude);
    // The blanks around the name are there to show that the value is trimmed before it prints.
    Exec(QStringLiteral("UPDATE INFO_ELEVE SET PERSONNE_AUTORISEE = ' Mme Dupré ' WHERE ELEVE_ID = :iId"),
         {{QStringLiteral("iId"), e.ELEVE_ID}});
    SetExit(e.ELEVE_ID, 2, {QStringLiteral("MIDI"), QStringLiteral("MERC")});
    const TCardSettings settings = ReadCardSettings(Db());
    const TCardPupilData data = LoadCardPupilData(Db(), {e.ELEVE_ID}, false).front();

    // Some values are put together: the name goes to capitals with its accent kept, the street and
    // number are joined by a comma, the languages by a dash without the empty second one. LIBCARTE
    // has no value of the pupil's; its wording comes from the mock-up's caption.
    const struct
    {
        const char *code;
        QString value;
    } cases[] = {
        {"NOM", QStringLiteral("DUPRÉ")},
        {"PRENOM", QStringLiteral("Léa")},
        {"CLASSE", e.Classe->GetLibelle()},
        {"RELIGION", QStringLiteral("CAT")},
        {"ECOLE", QStringLiteral("Institut des Deux Rives")},
        {"ADRESSE", QStringLiteral("Rue Haute,7")},
        {"CP", QStringLiteral("5000")},
        {"LOCALITE", QStringLiteral("Namur")},
        {"RESPONSABL", QStringLiteral("Mme Dupré")},
        {"LANGUE", QStringLiteral("NL-DE")},
        {"ANNEE_SCOL", QStringLiteral("2024 - 2025")},
        {"SORTIE", QStringLiteral("MIDI - MERC")},
        {"NUM_ELEVE", QStringLiteral("100001-91")},
        {"LIBCARTE", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(CardLabelValue(QLatin1String(c.code), e, data, settings), c.value);
    }
    // Without a year object the settings' year.
    TEcole *year = e.Ecole;
    e.Ecole = nullptr;
    EXPECT_EQ(CardLabelValue(QStringLiteral("ANNEE_SCOL"), e, data, settings), QStringLiteral("2024 - 2025"));
    // The pupil belongs to the loaded year, so the link is restored before the fixture takes that
    // year down.
    e.Ecole = year;
}

TEST_F(Cards, ExitTextsAndColoursByKind)
{
    const int a = school.studentIds[0], b = school.studentIds[1], c = school.studentIds[2],
              d = school.studentIds[3];
    // Covers the three kinds: refused, allowed and particular. The code given with kind 1 must not
    // show, and kind 2 falls back to a general text when the pupil has no codes.
    SetExit(a, 0);
    SetExit(b, 1, {QStringLiteral("IGNORÉ")});
    SetExit(c, 2);
    SetExit(d, 2, {QStringLiteral("LUNDI"), QStringLiteral("JEUDI")});
    // The first pupil is asked for twice: the result has one entry per id in the order asked,
    // repeats included, so callers may match ids and data by position.
    const std::vector<TCardPupilData> data = LoadCardPupilData(Db(), {a, b, c, d, a}, false);
    const struct
    {
        int kind;
        const char *text;
        int colour;
    } expected[] = {
        {0, "Sortie non autorisée", 255},
        {1, "Sortie autorisée", 32768},
        {2, "Sortie particulière", 33023},
        {2, "LUNDI - JEUDI", 33023},
        {0, "Sortie non autorisée", 255},
    };
    ASSERT_EQ(data.size(), std::size(expected));
    for (size_t i = 0; i < data.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(data[i].exitKind, expected[i].kind);
        EXPECT_EQ(CardExitText(data[i]), QString::fromUtf8(expected[i].text));
        EXPECT_EQ(CardExitColour(data[i].exitKind), expected[i].colour);
    }
    // A stored colour holds red in its lowest byte, then green, then blue: 33023 is 255 + 128 *
    // 256, an orange of red 255 and green 128. Reading it as the usual RRGGBB would swap red and
    // blue.
    EXPECT_EQ(CardColour(33023), QColor(255, 128, 0));
    EXPECT_EQ(CardColourValue(QColor(255, 128, 0)), 33023);
}

TEST_F(Cards, APhotoIsDecodedOrTheCallersPictureKept)
{
    const int withPhoto = school.studentIds[0], broken = school.studentIds[1], without = school.studentIds[2];
    SetPhoto(withPhoto, Plain(QSize(30, 40), Qt::red));
    Exec(QStringLiteral("INSERT INTO PHOTO_ELEVE (ELEVE_ID, PHOTO) VALUES (:iId, :bPhoto)"),
         {{QStringLiteral("iId"), broken}, {QStringLiteral("bPhoto"), QByteArray("pas une photo")}});
    // Stands for the picture the caller already shows. It is of another size than the stored
    // photo, so the size alone tells which of the two remains.
    const QImage before = Plain(QSize(2, 2), Qt::green);
    const struct
    {
        int id;
        bool read;
        QSize size;
    } cases[] = {{withPhoto, true, {30, 40}}, {broken, false, {2, 2}}, {without, false, {2, 2}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        // A fresh copy for each case, or the photo read in the first would pass for the kept
        // picture in the next.
        QImage photo = before;
        EXPECT_EQ(LoadCardPhoto(Db(), c.id, photo), c.read);
        EXPECT_EQ(photo.size(), c.size);
    }
    // Here the photo stays as its stored bytes, still a JPEG by its first two, and a pupil without
    // one has an empty array. The last argument decides whether photos are read at all.
    const std::vector<TCardPupilData> data = LoadCardPupilData(Db(), {without, withPhoto}, true);
    EXPECT_TRUE(data[0].photo.isEmpty());
    EXPECT_TRUE(data[1].photo.startsWith("\xFF\xD8"));
    EXPECT_TRUE(LoadCardPupilData(Db(), {withPhoto}, false).front().photo.isEmpty());
}

// The code takes the first number that is not blank: MATRICULE, then CTI_ID, then, only where the
// layout allows it, MATRICULE_QUIO. A single space counts as blank.
TEST_F(Cards, BarcodeTextFallbacks)
{
    TEleve &e = PresentPupil(false);
    const struct
    {
        const char *matricule, *cti, *quio;
        bool standard;
        const char *text;
    } cases[] = {
        {"123", "456", "789", false, "123"},
        {" ", "456", "789", false, "456"},
        {"", "", "789", true, "789"},
        {"", "", "789", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        e.MATRICULE = QLatin1String(c.matricule);
        e.CTI_ID = QLatin1String(c.cti);
        e.MATRICULE_QUIO = QLatin1String(c.quio);
        EXPECT_EQ(CardBarcodeText(e, c.standard), QLatin1String(c.text));
    }
}

TEST_F(Cards, ThePrintedCardsGoIntoTheLogs)
{
    // The first pupil appears twice, as for a card printed twice. Each entry makes its own row:
    // three in all, two of them his.
    const TCardLogEntries entries = {{school.studentIds[0], kYear}, {school.studentIds[1], kYear},
                                     {school.studentIds[0], kYear}};
    WriteCardLog(entries, TDateTime::EncodeDateTime(2025, 3, 14, 11, 30, 0));
    EXPECT_EQ(LogCount(), 3);
    EXPECT_EQ(LogCount(school.studentIds[0]), 2);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MIN(TYPE_COMMUNIC) FROM DOCUMENT_ELEVE")).toInt(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT MAX(ANNEE_SCOLAIRE) FROM DOCUMENT_ELEVE")).toInt(), kYear);
}

// ---------------------------------------------------------------- layouts

TEST(CardLayouts, StocksAndTheirPages)
{
    // The margins and gaps are tenths of a millimetre, so 100 is 1 cm. No columns and rows means
    // that the stock has no fixed grid; it then depends on the page and the card. Only the
    // standard stock heeds the format, where 1 is the card printer with its landscape page and 1
    // mm margins.
    const struct
    {
        TCardStock stock;
        int format;
        TPrnOrientation orientation;
        int l, t, r, b, columns, rows, gapX, gapY;
        bool cutLine, alwaysColour, letter;
    } cases[] = {
        {TCardStock::Standard, 1, poLandscape, 10, 10, 10, 10, 0, 0, 0, 0, false, false, false},
        {TCardStock::Standard, 0, poPortrait, 100, 100, 100, 100, 0, 0, 0, 0, true, false, false},
        {TCardStock::Standard, 2, poPortrait, 100, 100, 100, 100, 0, 0, 0, 0, true, false, false},
        {TCardStock::DocuCard, 1, poPortrait, 620, 2240, 620, 200, 0, 0, 0, 0, false, true, true},
        {TCardStock::MembershipCard, 0, poPortrait, 630, 2140, 620, 204, 0, 0, 0, 0, false, true, true},
        {TCardStock::Letter6, 0, poPortrait, 190, 190, 190, 170, 2, 3, 60, 400, false, true, false},
        {TCardStock::Letter8, 0, poPortrait, 150, 290, 150, 290, 2, 4, 70, 80, false, true, false},
        {TCardStock::PremiumA4, 0, poPortrait, 190, 200, 150, 270, 2, 4, 100, 80, false, true, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.stock) * 10 + c.format);
        const TCardPageLayout l = CardPageLayout(c.stock, c.format);
        EXPECT_EQ(l.orientation, c.orientation);
        EXPECT_EQ(QList<int>({l.marginLeft, l.marginTop, l.marginRight, l.marginBottom}),
                  QList<int>({c.l, c.t, c.r, c.b}));
        EXPECT_EQ(QList<int>({l.columns, l.rows, l.gapX, l.gapY}), QList<int>({c.columns, c.rows, c.gapX, c.gapY}));
        EXPECT_EQ(l.cutLine, c.cutLine);
        EXPECT_EQ(l.alwaysColourExit, c.alwaysColour);
        EXPECT_EQ(l.letter, c.letter);
        // Not a column of the table: only the standard stock may fall back on the program's own
        // number for the bar code.
        EXPECT_EQ(l.quioMatriculeFallback, c.stock == TCardStock::Standard);
    }
}

TEST(CardLayouts, ComputedGrids)
{
    // Width and height are the page less its margins: A4 gives 2100 - 200 = 1900 by 2970 - 200 =
    // 2770, and the card printer 840 - 20 = 820 by 540 - 20 = 520. The grid lists columns, rows
    // and the gaps between them.
    const struct
    {
        const char *what;
        int width, height, cardWidth, cardHeight;
        TCardGrid grid;
    } cases[] = {
        {"carte par défaut sur A4", 1900, 2770, 840, 540, {2, 4, 210, 198}},
        {"carte plus large que la page", 1900, 2770, 2000, 540, {1, 4, -110, 198}},
        {"imprimante à cartes", 820, 520, 840, 540, {1, 1, -30, -25}},
        {"trois colonnes", 2650, 560, 840, 540, {3, 1, 55, 15}},
        {"DocuCard", 860, 530, 840, 540, {1, 1, 10, -15}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // In these rows a gap is the room left, shared between the gaps, less 10 across or 5 down.
        // On A4, 1900 - 2 * 840 = 220 gives 210, and 2770 - 4 * 540 = 610 over three gaps is 203,
        // giving 198. At least one column and row remain however large the card, and the gap then
        // turns negative; with a single card in that direction it separates nothing.
        EXPECT_EQ(ComputeCardGrid(c.width, c.height, c.cardWidth, c.cardHeight), c.grid);
    }
    // The mock-up has 3 pixels to the millimetre, so 252 pixels are 84 mm. The result is rounded,
    // not cut: 2 pixels are 6.67 tenths and give 7.
    EXPECT_EQ(CardPixelsToTenths(252), 840);
    EXPECT_EQ(CardPixelsToTenths(13), 43);
    EXPECT_EQ(CardPixelsToTenths(2), 7);
}

class CardsComposed : public CardsDb
{
protected:
    // The default card as its mock-up gives it, with a few components.
    static TCardPrintModel DefaultCard()
    {
        // At 3 pixels to the millimetre this is the default card of 84 by 54 mm.
        TCardPrintModel m;
        m.widthPixels = 252;
        m.heightPixels = 162;
        // Adds a label to the model at a pixel position. NOM at (105, 39) prints 35 mm across and
        // 13 mm down from the card's corner; NUM_ELEVE at (105, 90) prints at 35 and 30 mm, which
        // Corner relies on.
        auto label = [&m](const char *code, int x, int y, int colour, const QString &caption = QString()) {
            TCardPrintComponent c;
            c.code = QLatin1String(code);
            c.pixels = QRect(x, y, 90, 16);
            c.font = QFont(QStringLiteral("Tahoma"));
            c.font.setPixelSize(13);
            c.fontPixelHeight = 13;
            c.colour = colour;
            c.caption = caption;
            m.components.push_back(c);
        };
        TCardPrintComponent bar;
        bar.code = QStringLiteral("CODEBAR");
        bar.picture = true;
        bar.pixels = QRect(18, 138, 78, 18);
        m.components.push_back(bar);
        // The colour 0x123456 is one the program does not use for exits, so a test can see whether
        // the mock-up's colour was kept or replaced.
        label("NOM", 105, 39, 0x123456);
        label("SORTIE", 105, 111, 0x123456);
        label("NUM_ELEVE", 105, 90, 0);
        // The caption ends in a blank, which must survive to the printed text; the tests look for
        // it letter for letter.
        label("LIBCARTE", 117, 135, 0, QStringLiteral("CARTE D'ETUDIANT "));
        return m;
    }
    QStringList Ids(int n, int first = 0) const
    {
        QStringList ids;
        for (int id : school.studentIds) {
            const TEleve *e = ecole->GetEleveById(id);
            // Pupils without a matricule are passed over, because Corner finds a card by that
            // text. The list is shorter than n when the school runs out of pupils.
            if (!e || e->MATRICULE.trimmed().isEmpty())
                continue;
            if (first-- > 0)
                continue;
            ids << QString::number(id);
            if (ids.size() == n)
                break;
        }
        return ids;
    }
    // The card's corner of a pupil on a page, from his matricule's text:
    // (-1, -1) when he is not on it.
    QPoint Corner(const TReportPage &page, const QString &id) const
    {
        const TPageItem *t = Text(page, Pupil(id.toInt()).GetMatriculeCle());
        // Takes the number's place within the card, 35 mm across and 30 mm down, off its place on
        // the page. Moving NUM_ELEVE in DefaultCard means changing both figures. For a pupil with
        // two cards on the page it gives the first.
        return t ? QPoint(Tenths(t->rect.left()) - 350, Tenths(t->rect.top()) - 300) : QPoint(-1, -1);
    }
    TPagePrinter prn;
};

TEST_F(CardsComposed, EachLayoutPlacesItsCardsAndBreaksItsPages)
{
    // The corners follow from margin, card and gap, in tenths of a millimetre. On A4 the second
    // card starts at 100 + 840 + 210 = 1150 and the second row at 100 + 540 + 198 = 838; on Letter
    // 6 they are at 190 + 840 + 60 = 1090 and 190 + 540 + 400 = 1130. Cards fill a row before
    // going down, and each case has enough pupils to need a further page.
    const struct
    {
        const char *what;
        TCardStock stock;
        int format, pupils, pages, perPage;
        TPrnOrientation orientation;
        QSizeF pageMm;
        QList<QPoint> corners; // of the first pupils, on page 1
        QPoint lastCorner;     // first card of the last page
        int cutLines;          // on page 1
    } cases[] = {
        {"A4", TCardStock::Standard, 0, 9, 2, 8, poPortrait, {210, 297},
         {{100, 100}, {1150, 100}, {100, 838}, {1150, 838}, {100, 1576}}, {100, 100}, 8},
        {"imprimante à cartes", TCardStock::Standard, 1, 3, 3, 1, poLandscape, {84, 54}, {{10, 10}}, {10, 10}, 0},
        {"DocuCard", TCardStock::DocuCard, 0, 2, 2, 1, poPortrait, {210, 297}, {{620, 2240}}, {620, 2240}, 0},
        {"Membership", TCardStock::MembershipCard, 0, 2, 2, 1, poPortrait, {210, 297}, {{630, 2140}}, {630, 2140}, 0},
        {"Letter 6", TCardStock::Letter6, 0, 7, 2, 6, poPortrait, {215.9, 279.4},
         {{190, 190}, {1090, 190}, {190, 1130}, {1090, 1130}, {190, 2070}}, {190, 190}, 0},
        {"Letter 8", TCardStock::Letter8, 0, 9, 2, 8, poPortrait, {215.9, 279.4},
         {{150, 290}, {1060, 290}, {150, 910}}, {150, 290}, 0},
        {"Premium A4", TCardStock::PremiumA4, 0, 9, 2, 8, poPortrait, {210, 297},
         {{190, 200}, {1130, 200}, {190, 820}}, {190, 200}, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The page format is a setting of the school, not part of the request, so it is set before
        // the cards are composed.
        SetParam("FRMT_CARTE", QString::number(c.format));
        TCardPrintRequest request;
        request.stock = c.stock;
        request.eleveIds = Ids(c.pupils);
        ASSERT_EQ(request.eleveIds.size(), c.pupils);
        const TCardLogEntries logged = ComposeCards(prn, DefaultCard(), *ecole, request);
        EXPECT_TRUE(logged.empty()) << "no log asked";
        EXPECT_EQ(prn.JobTitle(), QStringLiteral("Carte d'étudiant"));
        ASSERT_EQ(prn.PageCount(), c.pages);
        const TReportPage &first = prn.Pages().front();
        EXPECT_EQ(first.orientation,
                  c.orientation == poPortrait ? QPageLayout::Portrait : QPageLayout::Landscape);
        EXPECT_NEAR(first.size.width() / kReportUnitsPerMm, c.pageMm.width(), 0.1);
        EXPECT_NEAR(first.size.height() / kReportUnitsPerMm, c.pageMm.height(), 0.1);
        for (int i = 0; i < c.corners.size(); ++i)
            EXPECT_EQ(Corner(first, request.eleveIds[i]), c.corners[i]) << "card " << i;
        // The pages before the last are full, so its first card is that of pupil (pages - 1) *
        // perPage: on A4 number 8, the ninth of the list.
        EXPECT_EQ(Corner(prn.Pages().back(), request.eleveIds[(c.pages - 1) * c.perPage]), c.lastCorner);
        // The cut line frames the card, drawn before its components.
        const std::vector<const TPageItem *> frames = Items(first, TPageItemKind::Rect);
        // Only the A4 sheet of the standard stock has cut lines, one around each of its 8 cards.
        // The second frame is checked because its position depends on the gap as well as on the
        // margin.
        ASSERT_EQ(int(frames.size()), c.cutLines);
        if (!frames.empty()) {
            const QRectF r = frames[1]->rect;
            EXPECT_EQ(QRect(Tenths(r.left()), Tenths(r.top()), Tenths(r.width()), Tenths(r.height())),
                      QRect(1150, 100, 840, 540));
            EXPECT_EQ(first.items.front().kind, TPageItemKind::Rect);
        }
        // Printing leaves the preview's printer as it found it.
        EXPECT_EQ(prn.Orientation(), poPortrait);
        // The card printer's and the Letter cases change paper and orientation for their own
        // pages; the next job on the same printer must not inherit that.
        EXPECT_EQ(prn.PaperSize(), QPageSize(QPageSize::A4));
    }
}

TEST_F(CardsComposed, LabelsTakeTheirValuesAndTheExitItsColour)
{
    const QStringList ids = Ids(3);
    // One pupil for each kind of exit, in the order of the texts and colours expected below.
    SetExit(ids[0].toInt(), 0);
    SetExit(ids[1].toInt(), 1);
    SetExit(ids[2].toInt(), 2, {QStringLiteral("MIDI")});
    // On the standard stock the exit text keeps the mock-up's colour unless the request asks for
    // the exit's own; the other two stocks use the exit's colour even with the flag off.
    const struct
    {
        TCardStock stock;
        bool colourFlag;
        QList<int> colours;
    } cases[] = {
        {TCardStock::Standard, false, {0x123456, 0x123456, 0x123456}},
        {TCardStock::Standard, true, {255, 32768, 33023}},
        {TCardStock::PremiumA4, false, {255, 32768, 33023}},
        {TCardStock::Letter6, false, {255, 32768, 33023}},
    };
    const QStringList exits = {QStringLiteral("Sortie non autorisée"), QStringLiteral("Sortie autorisée"),
                               QStringLiteral("MIDI")};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.stock) * 10 + c.colourFlag);
        TCardPrintRequest request;
        request.stock = c.stock;
        request.eleveIds = ids;
        request.colourExit = c.colourFlag;
        ComposeCards(prn, DefaultCard(), *ecole, request);
        const TReportPage &page = prn.Pages().front();
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const TPageItem *exit = Text(page, exits[i]);
            ASSERT_NE(exit, nullptr);
            EXPECT_EQ(CardColourValue(exit->colour), c.colours[i]);
            const QPoint corner = Corner(page, ids[i]);
            // The exit label sits at (105, 111) in the mock-up, which is 35 and 37 mm from the
            // card's corner. Measuring from the corner lets one check serve all three cards and
            // stocks.
            EXPECT_EQ(Tenths(exit->rect.left()) - corner.x(), 350);
            EXPECT_EQ(Tenths(exit->rect.top()) - corner.y(), 370);
            const TPageItem *name = Text(page, Pupil(ids[i].toInt()).GetNomMajuscule());
            ASSERT_NE(name, nullptr);
            // The colour of the exit is for that label alone; the name keeps the mock-up's.
            EXPECT_EQ(CardColourValue(name->colour), 0x123456);
        }
        // The fixed caption prints as the mock-up shows it, once a card; its
        // cell height is the screen's character height in tenths (13 px: 43).
        int captions = 0;
        for (const TPageItem *t : Items(page, TPageItemKind::Text))
            captions += t->text == QStringLiteral("CARTE D'ETUDIANT ");
        EXPECT_EQ(captions, 3);
        EXPECT_NEAR(Tenths(Text(page, QStringLiteral("CARTE D'ETUDIANT "))->rect.height()), 43, 1);
    }
}

// A name longer than its zone is never cut: it shrinks, then goes on over
// lines under it, every line within its card and inside the printable area.
TEST_F(CardsComposed, ALongNameKeepsToItsCardInsideThePrintableArea)
{
    const QStringList ids = Ids(3);
    // The long name goes to the second of three pupils, so that a line running over would meet
    // neighbouring cards, and short names are checked in the same run.
    Pupil(ids[1].toInt()).NOM = QStringLiteral("de la Villeneuve-Saint-Georges-sur-Meuse-et-Ourthe");
    const struct
    {
        TCardStock stock;
        int format;
    } cases[] = {{TCardStock::Standard, 0}, {TCardStock::Standard, 1}, {TCardStock::PremiumA4, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.stock) * 10 + c.format);
        SetParam("FRMT_CARTE", QString::number(c.format));
        TCardPrintRequest request;
        request.stock = c.stock;
        request.eleveIds = ids;
        ComposeCards(prn, DefaultCard(), *ecole, request);
        const TCardPageLayout l = CardPageLayout(c.stock, c.format);
        // The layout's margins are tenths of a millimetre and are divided by 254, the tenths in an
        // inch: 100 becomes about 0.39. The empty list expected means that no text lies outside.
        EXPECT_EQ(TextsOutside(prn.Pages(), PrintableArea(l.marginLeft / 254.0, l.marginTop / 254.0,
                                                          l.marginRight / 254.0, l.marginBottom / 254.0)),
                  QStringList());
        // Each name whole, its lines within the card its matricule is on:
        // 84 mm from its corner; the name's zone starts 35 mm in, 13 mm down.
        for (const QString &id : ids) {
            for (const TReportPage &page : prn.Pages()) {
                const QPoint corner = Corner(page, id);
                // Corner's answer for a page without this pupil. The card printer puts each pupil
                // on a page of his own, so two of its three pages are passed over for each id.
                if (corner.x() < 0)
                    continue;
                const QRectF card(corner.x() / 10.0 * kReportUnitsPerMm, corner.y() / 10.0 * kReportUnitsPerMm,
                                  84 * kReportUnitsPerMm, 54 * kReportUnitsPerMm);
                QStringList lines;
                for (const TPageItem *t : Items(page, TPageItemKind::Text)) {
                    const QPoint at(Tenths(t->rect.left()) - corner.x(), Tenths(t->rect.top()) - corner.y());
                    // Picks the name's lines by place, since their texts are not known beforehand:
                    // they start 35 mm in and lie from 13 mm down to just above the number at 30
                    // mm. The exit text, in the same column at 37 mm, stays out; a name wrapped
                    // below 30 mm would fail as incomplete.
                    if (at.x() != 350 || at.y() < 130 || at.y() >= 300)
                        continue;
                    lines << t->text;
                    EXPECT_LE(t->rect.right(), card.right() + 0.05) << t->text.toStdString();
                    EXPECT_GE(t->font.pointSizeF(), 6) << t->text.toStdString();
                }
                // Blanks are left out on both sides, because a name broken over lines can lose the
                // one at the break. Everything else must be there, in order.
                EXPECT_EQ(lines.join(QString()).remove(QLatin1Char(' ')),
                          Pupil(id.toInt()).GetNomMajuscule().remove(QLatin1Char(' ')));
            }
        }
    }
}

TEST_F(CardsComposed, TheBarcodeFallsBackInTheStandardLayoutOnly)
{
    // One pupil serves all cases; his three numbers are set anew each time, so that nothing of the
    // case before remains to fall back on.
    TEleve &e = Pupil(Ids(1)[0].toInt());
    const struct
    {
        const char *what;
        const char *matricule, *cti, *quio;
        TCardStock stock;
        bool drawn;
    } cases[] = {
        {"matricule", "100001", "", "", TCardStock::PremiumA4, true},
        {"identifiant CTI", "", "240001", "", TCardStock::Letter8, true},
        {"numéro du programme, standard", "", "", "4455", TCardStock::Standard, true},
        {"numéro du programme, stock", "", "", "4455", TCardStock::PremiumA4, false},
        {"rien", "", "", "", TCardStock::Standard, false},
        {"texte que Codabar refuse", "AB-12", "", "", TCardStock::Standard, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        e.MATRICULE = QLatin1String(c.matricule);
        e.CTI_ID = QLatin1String(c.cti);
        e.MATRICULE_QUIO = QLatin1String(c.quio);
        TCardPrintRequest request;
        request.stock = c.stock;
        request.eleveIds = {QString::number(e.ELEVE_ID)};
        ComposeCards(prn, DefaultCard(), *ecole, request);
        const std::vector<const TPageItem *> pictures = Items(prn.Pages().front(), TPageItemKind::Picture);
        // The model's only picture is the bar code and no logo is asked for, so the count of
        // pictures tells whether it was drawn.
        ASSERT_EQ(pictures.size(), c.drawn ? 1u : 0u);
        if (!c.drawn)
            continue;
        const TPageItem &bar = *pictures.front();
        // The image is made at the mock-up's 78 by 18 pixels and then printed at 26 by 6 mm, 3
        // pixels to the millimetre. The pixel read is in the first column at mid-height, so a
        // blank margin within the image would show.
        EXPECT_EQ(bar.image.size(), QSize(78, 18));
        EXPECT_EQ(bar.image.pixelColor(0, 9), QColor(Qt::black)) << "the code starts at the left edge";
        EXPECT_EQ(Tenths(bar.rect.width()), 260);
        EXPECT_EQ(Tenths(bar.rect.height()), 60);
    }
}

TEST_F(CardsComposed, TheParentsLetterAboveOneCardStocks)
{
    // Its 2 to 3 proportions differ from those of the printed 26.1 by 34 mm, so the check below
    // also settles that the logo fills a fixed frame.
    const QImage logo = Plain(QSize(20, 30), Qt::blue);
    const struct
    {
        TCardStock stock;
        const char *xerox;
        // The letter needs both a stock that has room for it above the card and the setting
        // XEROX_PERS at 1; the last two cases each lack one of them.
        bool letter;
    } cases[] = {
        {TCardStock::DocuCard, "1", true},
        {TCardStock::MembershipCard, "1", true},
        {TCardStock::DocuCard, "0", false},
        {TCardStock::PremiumA4, "1", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.stock) * 10 + (c.xerox[0] - '0'));
        SetParam("XEROX_PERS", QLatin1String(c.xerox));
        TCardPrintRequest request;
        request.stock = c.stock;
        request.eleveIds = Ids(2);
        request.logo = logo;
        ComposeCards(prn, DefaultCard(), *ecole, request);
        // Each pupil has his own page on the one-card stocks, and the letter must be on both, not
        // just on the first.
        for (const TReportPage &page : prn.Pages()) {
            const TPageItem *school = Text(page, QStringLiteral("Institut des Deux Rives"));
            const TPageItem *dear = Text(page, QStringLiteral("Cher(s) parent(s),"));
            ASSERT_EQ(school != nullptr, c.letter);
            ASSERT_EQ(dear != nullptr, c.letter);
            if (!c.letter)
                continue;
            EXPECT_EQ(QPoint(Tenths(school->rect.left()), Tenths(school->rect.top())), QPoint(360, 109));
            EXPECT_TRUE(school->font.bold());
            EXPECT_NE(Text(page, QStringLiteral("Rue des Deux Rives 12")), nullptr);
            EXPECT_NE(Text(page, QStringLiteral("5000 Namur")), nullptr);
            EXPECT_NE(Text(page, QStringLiteral("Tél. : 081/12.34.56")), nullptr);
            EXPECT_EQ(QPoint(Tenths(dear->rect.left()), Tenths(dear->rect.top())), QPoint(300, 900));
            // The logo comes first on the page. Its frame ends at 89 + 261 = 350, which leaves 1
            // mm before the school's name at 360, and both start at the same height.
            const TPageItem &first = page.items.front();
            ASSERT_EQ(first.kind, TPageItemKind::Picture);
            EXPECT_EQ(QRect(Tenths(first.rect.left()), Tenths(first.rect.top()), Tenths(first.rect.width()),
                            Tenths(first.rect.height())),
                      QRect(89, 109, 261, 340));
        }
    }
}

TEST_F(CardsComposed, OneLogEntryPerPrintedCardWhenAsked)
{
    QStringList ids = Ids(5);
    // The list now has seven ids, of which six print: the unknown one is passed over without
    // stopping the job, and the repeated one prints again.
    ids.insert(2, QStringLiteral("999999")); // not a pupil of the year
    ids << ids[0];                           // twice in the list, two cards
    for (const bool log : {true, false}) {
        SCOPED_TRACE(log);
        TCardPrintRequest request;
        request.stock = TCardStock::Letter8;
        request.eleveIds = ids;
        request.log = log;
        const TCardLogEntries entries = ComposeCards(prn, DefaultCard(), *ecole, request);
        ASSERT_EQ(entries.size(), log ? 6u : 0u);
        if (log) {
            EXPECT_EQ(entries.front(), (TCardLogEntry{ids[0].toInt(), kYear}));
            // The last id repeats the first, so the two entries are equal; an entry missing at the
            // end or for the second card would break this.
            EXPECT_EQ(entries.back(), entries.front());
        }
    }
    // ComposeCards only returns the entries. Writing them is left to WriteCardLog, so a preview
    // leaves no trace in the logs.
    EXPECT_EQ(LogCount(), 0) << "composing writes nothing";
}

// The card printer's page is the card, whose printable area stops short of
// its right edge: a name just too long for it shrinks or wraps there as on
// the A4 sheet, and the PDF holds it whole.
TEST_F(CardsComposed, TheCardPrintersCardKeepsANameWholeInItsPdf)
{
    const QStringList ids = Ids(1);
    // The same name is tried on the card printer and on A4, as the room beside it differs. The
    // accent, the apostrophe and the ampersand also have to come through the PDF's text unchanged.
    const struct
    {
        const char *nom;
        int format;
    } cases[] = {{"D'Hondt-Évrard & Fils", 1},
                 {"D'Hondt-Évrard & Fils", 0},
                 {"Van den Bossche-Delvaux", 1},
                 {"de la Villeneuve-Saint-Georges-sur-Meuse", 1}};
    QTemporaryDir dir;
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QString::fromUtf8(c.nom)).arg(c.format).toStdString());
        Pupil(ids[0].toInt()).NOM = QString::fromUtf8(c.nom);
        SetParam("FRMT_CARTE", QString::number(c.format));
        TCardPrintRequest request;
        request.eleveIds = ids;
        ComposeCards(prn, DefaultCard(), *ecole, request);
        // The cases write to the same name in turn, each read back before the next; the directory
        // goes with its contents when the test ends.
        const QString pdf = dir.filePath(QStringLiteral("carte.pdf"));
        QString erreur;
        ASSERT_TRUE(WriteReportPdf(prn.Pages(), pdf, QStringLiteral("Carte"), &erreur))
            << erreur.toStdString();
        const QList<QStringList> pages = pdftext::FilePageTexts(pdf);
        ASSERT_EQ(pages.size(), 1);
        const QString nom = Pupil(ids[0].toInt()).GetNomMajuscule().remove(QLatin1Char(' '));
        // The page's texts are joined without a separator, so a name broken over lines becomes one
        // piece again, provided its lines follow each other in the PDF. On a failure the texts are
        // listed with bars between them, which shows where they were broken.
        EXPECT_TRUE(pages.front().join(QString()).remove(QLatin1Char(' ')).contains(nom))
            << pages.front().join(QLatin1Char('|')).toStdString();
    }
}

} // namespace
