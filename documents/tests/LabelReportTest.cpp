#include "documents/tests/LabelsFixture.h"

#include "core/base/DateRoutines.h"
#include "platform/report/ReportPainter.h"

#include <QTextBlock>
#include <QTextCursor>

// Pupils fill each row left to right; the next row starts after the last
// label placed, and the labels past the last pupil stay empty (their frames
// still drawn). Each column prints its own pupil's values, accents and all.
TEST_F(LabelsDb, PupilsAreLaidOutByRowsThenColumns)
{
    const QList<TEleve *> pupils = Present().mid(0, 7);
    ASSERT_EQ(pupils.size(), 7);
    const struct
    {
        int across;
        int rows;
    } cases[] = {{3, 3}, {2, 4}, {1, 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.across);
        const TEtiquette format =
            Format(c.across, 63.5, 38.1, 66, 38.1, Rtf(QStringLiteral("[Nom] [Prénom]\n[Classe]")));
        auto labels = BuildLabelReport(format, pupils, Codes(), ecole.get(), true, false);
        ASSERT_TRUE(labels->Report().Prepare()) << labels->Report().ErrorText().toStdString();
        const double top = LabelPageMargins(format).Top;
        const QMap<QString, QStringList> grid =
            LabelGrid(labels->Report().Pages(), top, ReportUnitsFromMm(format.PasVertical));
        QMap<QString, QStringList> expected;
        for (int i = 0; i < pupils.size(); ++i)
            expected[QStringLiteral("%1:%2").arg(i / c.across).arg(i % c.across + 1)] = {
                pupils[i]->GetNomMajuscule() + QLatin1Char(' ') + pupils[i]->PRENOM,
                pupils[i]->Classe->GetLibelle()};
        EXPECT_EQ(grid, expected);
        // Every label of every row is framed, the empty ones too.
        int frames = 0;
        for (const TReportPage &page : labels->Report().Pages())
            for (const TPageItem &item : page.items)
                frames +=
                    item.kind == TPageItemKind::Line && item.viewName.startsWith(QLatin1String("Cadre"));
        EXPECT_EQ(frames, 4 * c.across * c.rows);
        EXPECT_EQ(labels->LastIndexPlaced(), c.across * c.rows - 1);
    }
}

// What a label asks for: its column's code for the pupil of its column in
// the row; nothing (no pupil, no value, no such name) prints one space; of
// two codes of one name the last value that is not empty wins.
TEST_F(LabelsDb, FieldsResolveByColumnAndRow)
{
    QList<TEleve *> pupils = Present().mid(0, 7);
    tInfoEleve info = pupils[4]->GetInfo();
    info.LIEU_NAISSANCE.clear();
    pupils[4]->SetInfo(info);
    const QList<TLabelCode> codes = Codes();
    const QList<TLabelCode> twice = {{kLabelNom, QStringLiteral("Nom")},
                                     {kLabelLieuNaissance, QStringLiteral("Nom")}};
    const QList<TLabelCode> twiceReversed = {twice[1], twice[0]};
    const struct
    {
        QString name;
        int recNo;
        QList<TLabelCode> codes;
        QString expected;
    } cases[] = {
        {"Nom1", 0, codes, pupils[0]->GetNomMajuscule()},
        {"Nom3", 0, codes, pupils[2]->GetNomMajuscule()},
        {"Prénom2", 3, codes, pupils[4]->PRENOM},
        {"Classe1", 6, codes, pupils[6]->Classe->GetLibelle()},
        {"Nom2", 6, codes, " "},               // past the last pupil
        {"Lieu de naissance2", 3, codes, " "}, // no value
        {"Nom", 0, codes, " "},                // no column
        {"Nom4", 0, codes, " "},               // beyond the labels across
        {"Inconnu1", 0, codes, " "},
        {"Nom2", 3, twice, pupils[4]->GetNomMajuscule()},
        {"Nom2", 0, twice, pupils[1]->GetInfo().LIEU_NAISSANCE},
        {"Nom2", 0, twiceReversed, pupils[1]->GetNomMajuscule()},
    };
    ASSERT_FALSE(pupils[1]->GetInfo().LIEU_NAISSANCE.isEmpty());
    for (const auto &c : cases)
        EXPECT_EQ(ResolveLabelField(c.name, c.recNo, 3, c.codes, pupils, ecole.get()), c.expected)
            << c.name.toStdString() << " @" << c.recNo;
}

// The value of each label code for a pupil, and nothing for another code.
TEST_F(LabelsDb, EachCodeGivesItsValue)
{
    TEleve &e = *Present().at(3);
    const tAdresseEleve a = e.GetAdresse();
    const struct
    {
        int id;
        QString expected;
    } cases[] = {
        {kLabelNiveau, QString::number(e.GetEtude().NIVEAU)},
        {kLabelGrille, e.GRILLE_CODE},
        {kLabelSexe, e.GetInfo().SEXE_TYPE},
        {kLabelNom, e.NOM.toUpper()},
        {kLabelPrenom, e.PRENOM},
        {kLabelNomResponsable, a.NomDestinataire},
        {kLabelPrenomResponsable, a.PrenomDestinataire},
        {kLabelAdresse, LigneAdresse(a.ADRESSE, a.NUMERO, a.NUM_BOITE)},
        {kLabelCodePostal, a.CODE_POSTAL},
        {kLabelLocalite, a.LOCALITE},
        {kLabelDateNaissance, FormatDateShort(e.NAISSANCE_DATE)},
        {kLabelLieuNaissance, e.GetInfo().LIEU_NAISSANCE},
        {kLabelPaysNaissance, e.GetInfo().CODE_PAYS_NAIS},
        {kLabelAnneeScolaire, ecole->GetLibelleAnneeScolaire()},
        {kLabelClasse, e.Classe->GetLibelle()},
        {kLabelSousClasse, e.GetEtude().SOUS_CLASSE},
        {kLabelPaysResidence, a.LIBELLE_PAYS},
        {kLabelMatricule, e.MATRICULE},
        {kLabelCodeClasse, e.GetEtude().CLASSE_CODE},
        {kLabelMatriculeCle, e.GetMatriculeCle()},
        {13, QString()},
        {0, QString()},
    };
    ASSERT_FALSE(e.MATRICULE.isEmpty());
    ASSERT_FALSE(a.LOCALITE.isEmpty());
    for (const auto &c : cases)
        EXPECT_EQ(LabelCodeValue(c.id, e, ecole.get()), c.expected) << c.id;
}

// The exit permission by its kind; kind 2 lists the pupil's own exits.
TEST_F(LabelsDb, ExitCodeFollowsThePermissionKind)
{
    TEleve &e = *Present().at(0);
    const struct
    {
        int kind;
        QStringList codes;
        QString expected;
    } cases[] = {
        {0, {}, "Sortie non autorisée"},
        {1, {}, "Sortie autorisée"},
        {2, {"MIDI", "MERC"}, "MIDI - MERC"},
    };
    int type = 900;
    for (const auto &c : cases) {
        Exec(QStringLiteral("UPDATE INFO_ELEVE SET TYPE_SORTIE_AUTO = %1 WHERE ELEVE_ID = %2")
                 .arg(c.kind)
                 .arg(e.ELEVE_ID));
        for (const QString &code : c.codes) {
            ++type;
            Exec(QStringLiteral("INSERT INTO TYPE_SORTIE (TYPE_SORTIE_ID, LIBELLE, CODE_SORTIE, TYPE_SORTIE) "
                                "VALUES (%1, '%2', '%2', 2)")
                     .arg(type)
                     .arg(code));
            Exec(QStringLiteral("INSERT INTO SORTIE_ELEVE (SORTIE_ELEVE_ID, ELEVE_ID, TYPE_SORTIE_ID) VALUES "
                                "(%1, %2, %1)")
                     .arg(type)
                     .arg(e.ELEVE_ID));
        }
        EXPECT_EQ(LabelCodeValue(kLabelTypeSortie, e, ecole.get()), c.expected) << c.kind;
    }
}

// Column n's copy of the content names "[Code<n>]", keeping each name's
// format, accents included (RTF writes them escaped); other text is left.
TEST_F(LabelsDb, RenamingKeepsTheFormatOfEachName)
{
    QTextDocument source;
    QTextCursor cursor(&source);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("[Prénom]"), bold);
    cursor.insertText(QStringLiteral(" [Nom] [Autre] [Nom]"), QTextCharFormat());
    const QByteArray rtf = WriteRtf(source);
    const struct
    {
        QByteArray content;
        int column;
        QString text;
    } cases[] = {
        {rtf, 2, "[Prénom2] [Nom2] [Autre] [Nom2]"},
        {rtf, 11, "[Prénom11] [Nom11] [Autre] [Nom11]"},
        {QStringLiteral("[Prénom] et [Nom]").toUtf8(), 3, "[Prénom3] et [Nom3]"},
        {QByteArray(), 1, ""},
    };
    for (const auto &c : cases) {
        const QByteArray renamed = RenameLabelCodes(c.content, Codes(), c.column);
        QTextDocument read;
        ASSERT_TRUE(LoadRichText(renamed, read));
        EXPECT_EQ(read.toPlainText(), c.text) << c.column;
        if (c.content == rtf) {
            QTextCursor at(&read);
            at.setPosition(3);
            EXPECT_TRUE(at.charFormat().font().bold());
            at.setPosition(13);
            EXPECT_FALSE(at.charFormat().font().bold());
        }
    }
}

// Sizes and positions are R(x) = 3.6 x mm rounded, halves to even; views sit
// from the left margin and the row's top.
TEST_F(LabelsDb, SizesAreReportUnitsHalvesToEven)
{
    const struct
    {
        double mm;
        int units;
    } cases[] = {{63.5, 229}, {12.5, 45}, {1.25, 4}, {3.75, 14}, {38.1, 137}};
    for (const auto &c : cases) {
        TEtiquette format = Format(2, c.mm, c.mm, c.mm, c.mm + 1);
        format.MargeIntLaterale = 0;
        format.MargeIntSuperieur = 0;
        auto labels = BuildLabelReport(format, {}, Codes(), ecole.get(), true, false);
        TReportTemplate &t = labels->Report().Template();
        const TReportView *frame2 = t.FindView(QStringLiteral("Cadre2"));
        const TReportView *text1 = t.FindView(QStringLiteral("1"));
        ASSERT_TRUE(frame2 && text1);
        EXPECT_EQ(frame2->rect, QRectF(c.units, 0, c.units, c.units)) << c.mm;
        EXPECT_EQ(text1->rect.size(), QSizeF(c.units, c.units)) << c.mm;
    }
    // Inner margins: the text moves in and shrinks by twice the margin.
    const TEtiquette format = Format(2, 63.5, 38.1, 66, 40);
    auto labels = BuildLabelReport(format, {}, Codes(), ecole.get(), false, false);
    TReportTemplate &t = labels->Report().Template();
    EXPECT_EQ(t.FindView(QStringLiteral("Cadre1")), nullptr);
    EXPECT_EQ(t.FindView(QStringLiteral("1"))->rect, QRectF(11, 7, 229 - 22, 137 - 14));
    EXPECT_EQ(t.FindView(QStringLiteral("2"))->rect.left(), 11 + 238);
    EXPECT_EQ(t.pages[0].bands[0].height, 144);
    EXPECT_EQ(t.pages[0].bands[0].dataset, QStringLiteral("frUserDataset1"));
    EXPECT_EQ(labels->Dataset().RecordCount(), 0);
}

// A top margin of 0 means the page's own top and bottom margins (0 on our
// edge-to-edge pages): the first row starts on the paper's edge, not above.
TEST_F(LabelsDb, TopMarginZeroTakesThePagesOwnMargins)
{
    const struct
    {
        double top, side;
        bool pageDefault;
        QMarginsF engine;
    } cases[] = {
        {0, 7.2, true, {26, 0, 0, 0}},
        {15.1, 7.2, false, {26, 54, 0, 0}},
        {0.5, 0, false, {0, 2, 0, 0}},
    };
    const QList<TEleve *> pupils = Present().mid(0, 2);
    for (const auto &c : cases) {
        TEtiquette format = Format(2, 63.5, 38.1, 66, 38.1, Rtf(QStringLiteral("[Nom]")));
        format.MargeSuperieure = c.top;
        format.MargeLaterale = c.side;
        const TLabelPageMargins margins = LabelPageMargins(format);
        EXPECT_EQ(margins.PageDefault, c.pageDefault) << c.top;
        EXPECT_EQ(margins.Engine(), c.engine) << c.top;
        auto labels = BuildLabelReport(format, pupils, Codes(), ecole.get(), true, false);
        ASSERT_TRUE(labels->Report().Prepare());
        double highest = 1e9, leftmost = 1e9;
        for (const TPageItem &item : labels->Report().Pages().front().items)
            if (item.kind == TPageItemKind::Line) {
                highest = std::min({highest, item.line.y1(), item.line.y2()});
                leftmost = std::min({leftmost, item.line.x1(), item.line.x2()});
            }
        EXPECT_EQ(highest, c.engine.top()) << c.top;
        EXPECT_EQ(leftmost, c.engine.left()) << c.top;
    }
}

// The diagnostic mode prints no content: every label framed and its text
// area filled with its column's purple.
TEST_F(LabelsDb, DiagnosticModeShowsTheLabelAreas)
{
    const QList<TEleve *> pupils = Present().mid(0, 3);
    const TEtiquette format = Format(3, 63.5, 38.1, 66, 38.1, Rtf(QStringLiteral("[Nom]")));
    auto labels = BuildLabelReport(format, pupils, Codes(), ecole.get(), false, true);
    ASSERT_TRUE(labels->Report().Prepare());
    QMap<QString, QColor> fills;
    int texts = 0, frames = 0;
    for (const TPageItem &item : labels->Report().Pages().front().items) {
        texts += item.kind == TPageItemKind::Text;
        frames += item.kind == TPageItemKind::Line;
        if (item.kind == TPageItemKind::Rect && item.fill.isValid())
            fills[item.viewName] = item.fill;
    }
    EXPECT_EQ(texts, 0);
    EXPECT_EQ(frames, 12);
    EXPECT_EQ(fills,
              (QMap<QString, QColor>{
                  {"1", QColor(180, 0, 170)}, {"2", QColor(190, 0, 170)}, {"3", QColor(200, 0, 170)}}));
    EXPECT_EQ(LabelDiagnosticColour(2, 5), 170 + 170 * 65536 + 20 + 10);
}

// The preview's pupils: the year's first 65, class after class, those who
// left included; a choice: the pupils chosen by name first, then the chosen
// classes' pupils who have not left.
TEST_F(LabelsDb, PupilsOfThePreviewAndOfAChoice)
{
    QList<TEleve *> all;
    for (int c = 0; c < ecole->NbClasses(); ++c)
        for (int i = 0; i < ecole->GetClasse(c)->NbEleves(); ++i)
            all << ecole->GetClasse(c)->GetEleve(i);
    ASSERT_GT(all.size(), 65);
    EXPECT_EQ(LabelPreviewPupils(*ecole), all.mid(0, 65));
    EXPECT_EQ(LabelPreviewPupils(*ecole, 100000), all);

    ASSERT_FALSE(school.leftIds.isEmpty());
    TEleve *left = ecole->GetEleveById(school.leftIds[0]);
    ASSERT_TRUE(left && left->FlgSortie && left->Classe);
    EXPECT_TRUE(LabelPreviewPupils(*ecole, 100000).contains(left));
    TClasse *classe = left->Classe;
    QList<TEleve *> present;
    for (int i = 0; i < classe->NbEleves(); ++i)
        if (!classe->GetEleve(i)->FlgSortie)
            present << classe->GetEleve(i);
    const struct
    {
        QStringList ids, keys;
        QList<TEleve *> expected;
        int classes;
    } cases[] = {
        {{}, {classe->CleClasse}, present, 1},
        {{QString::number(left->ELEVE_ID)}, {classe->CleClasse}, QList<TEleve *>{left} + present, 1},
        {{"x", "999999", QString::number(left->ELEVE_ID)}, {"?"}, {left}, 0},
    };
    for (const auto &c : cases) {
        QList<TClasse *> found;
        EXPECT_EQ(LabelChoicePupils(*ecole, c.ids, c.keys, &found), c.expected);
        EXPECT_EQ(found.size(), c.classes);
    }
}

// The formats are stored as they stand and read back in identifier order;
// an edit is written over its row, a deletion removes it.
TEST_F(LabelsDb, FormatsAreStoredAndReadBack)
{
    const QByteArray rtf = Rtf(QStringLiteral("[Prénom] [Nom]\nÉcole"));
    {
        TEtiquettes formats;
        EXPECT_EQ(formats.Count(), 0);
        auto *a = new TEtiquette(Format(3, 63.5, 38.1, 66.04, 38.1, rtf));
        auto *b = new TEtiquette(Format(2, 99.1, 33.9, 101.6, 33.9, "texte [Nom]"));
        b->Nom = QStringLiteral("Élèves");
        b->MargeSuperieure = 0;
        formats.AddEtiquette(a);
        formats.AddEtiquette(b);
        ASSERT_TRUE(formats.Save());
        EXPECT_GT(a->Id, 0);
        EXPECT_GT(b->Id, a->Id);
    }
    {
        TEtiquettes formats;
        ASSERT_EQ(formats.Count(), 2);
        const TEtiquette *a = formats.GetItem(0);
        const TEtiquette expected = Format(3, 63.5, 38.1, 66.04, 38.1, rtf);
        EXPECT_EQ(a->Nom, expected.Nom);
        EXPECT_EQ(a->ReferenceEtiq, expected.ReferenceEtiq);
        EXPECT_EQ(a->TotEtiqHorizontal, 3);
        EXPECT_EQ(a->TotEtiqVertical, 7);
        const double got[] = {a->Largeur,           a->Hauteur,         a->PasHorizontal,
                              a->PasVertical,       a->MargeSuperieure, a->MargeLaterale,
                              a->MargeIntSuperieur, a->MargeIntLaterale};
        const double want[] = {63.5, 38.1, 66.04, 38.1, 15.1, 7.2, 2, 3};
        for (int i = 0; i < 8; ++i)
            EXPECT_DOUBLE_EQ(got[i], want[i]) << i;
        EXPECT_EQ(a->GetContenu(), rtf);
        EXPECT_EQ(formats.GetItem(1)->Nom, QStringLiteral("Élèves"));
        EXPECT_EQ(formats.GetItem(1)->GetContenu(), QByteArray("texte [Nom]"));
        EXPECT_EQ(formats.GetItem(1)->MargeSuperieure, 0);

        TEtiquette *b = formats.GetItem(1);
        b->TotEtiqHorizontal = 4;
        EXPECT_EQ(formats.AddEtiquette(b), b);
        EXPECT_EQ(b->State, osModified);
        formats.DeleteEtiquette(formats.GetItem(0));
        ASSERT_TRUE(formats.Save());
    }
    TEtiquettes formats;
    ASSERT_EQ(formats.Count(), 1);
    EXPECT_EQ(formats.GetItem(0)->Nom, QStringLiteral("Élèves"));
    EXPECT_EQ(formats.GetItem(0)->TotEtiqHorizontal, 4);
}
