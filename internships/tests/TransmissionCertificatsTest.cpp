// The transmission files of the annex A and the procès-verbaux, byte for
// byte: names, field places, code page, line ends, the count message.

#include "internships/TransmissionCertificats.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The values reappear in the expected names and bytes: number 00421 becomes 421, school year 2025
// gives 20250901 near the start of a record, and DirFemme gives the F after the director's name.
// Type 2 is the one used for annex A.
TContexteDocumentsCertificats TrContexte(int session, int type = 2)
{
    TContexteDocumentsCertificats c;
    c.AnneeScolaire = 2025;
    c.Session = session;
    c.TypeCertificat = type;
    c.NumFase = QStringLiteral("00421");
    c.NomDir = QStringLiteral("Dupont");
    c.PrenomDir = QStringLiteral("Anne");
    c.DirFemme = true;
    return c;
}

// By default a pupil who is listed in the first session. Both school dates lead to the same
// 20240901 in the records: 28 June 2024 is past the June limit and counts as 2024, 1 March 2025 is
// before it and also counts as 2024.
TEleveCertificat TrEleve(const QString &nom, const QString &cle, int resultat = 1, int session = 1)
{
    TEleveCertificat e;
    e.Nom = nom;
    e.Prenom = QStringLiteral("Léa");
    e.CodeSexe = QStringLiteral("2");
    e.LieuNaissance = QStringLiteral("Liège");
    e.CodePaysNaissance = QStringLiteral("150");
    e.DateNaissance = TDateTime::EncodeDate(2007, 11, 5);
    e.Resultat = resultat;
    e.SessionDiplome = session;
    e.CleAnnexe = cle;
    e.CodeDominante = QStringLiteral("D12");
    e.CodeOptionGrp = QStringLiteral("8408");
    e.HeureOptionGrp = QStringLiteral("32");
    e.CodeEtnic = QStringLiteral("1000 ( [LM1] ), 1001 ( [LM2] )");
    e.Langue1 = QStringLiteral("A");
    e.Langue2 = QStringLiteral("N");
    e.ReussitePremiereSuperieur = TDateTime::EncodeDate(2024, 6, 28);
    e.InscriptionSixieme = TDateTime::EncodeDate(2025, 3, 1);
    e.OptionSixieme = QStringLiteral("8408");
    return e;
}

TClasseCertificat TrClasse(int typeEnseignement, int niveau, QList<TEleveCertificat> eleves)
{
    TClasseCertificat k;
    k.ClasseCode = QStringLiteral("6 X");
    k.TypeEnseignement = typeEnseignement;
    k.Niveau = niveau;
    k.Eleves = std::move(eleves);
    return k;
}

// Opened without text mode, so line ends come back as the bytes on disk. A file that cannot be
// opened gives "<absent>", which tells it from an empty file in a failed comparison.
QByteArray TrLit(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
}

} // namespace

TEST(TransmissionCertificats, NomsDesFichiers)
{
    // The leading zeros go, the date is 30 June of the year after the one passed, in both
    // sessions, and the last figure is 1 for session 1 but 3 for session 2.
    EXPECT_EQ(NomFichierTransmission(QStringLiteral("00421"), QStringLiteral("CESS"), QStringLiteral("1"), 2025, 1),
              QStringLiteral("9_421__CESS_1_20260630_1.txt"));
    EXPECT_EQ(NomFichierTransmission(QStringLiteral("421"), QStringLiteral("CqPE1"), QStringLiteral("7"), 2025, 2),
              QStringLiteral("9_421__CqPE1_7_20260630_3.txt"));
}

TEST(TransmissionCertificats, CodeEtnicEtAnneeScolaire)
{
    // The code depends on the place as well as on the language: N in first place gives 2008, A in
    // second 2120, E in third 2213. Inside a pair the separator is #|#, between pairs #*#, and
    // spaces round the brackets make no difference.
    EXPECT_EQ(CodeEtnicTransmission(QStringLiteral("1000 ( [LM1] ), 1001 ( [LM2] ), 7([LM3])"), QStringLiteral("N"),
                                    QStringLiteral("A"), QStringLiteral("E")),
              QStringLiteral("1000#|#2008#*#1001#|#2120#*#7#|#2213"));
    // N has no code in the third place here, so the placeholder stays as text.
    EXPECT_EQ(CodeEtnicTransmission(QStringLiteral("5([LM3])"), QString(), QString(), QStringLiteral("N")),
              QStringLiteral("5#|#[LM3]"));
    // The school year turns on 1 June: that day gives 2024, the day before still 2023.
    EXPECT_EQ(AnneeScolaireDe(TDateTime::EncodeDate(2024, 6, 1)), 2024);
    EXPECT_EQ(AnneeScolaireDe(TDateTime::EncodeDate(2024, 5, 31)), 2023);
}

TEST(TransmissionCertificats, AnnexeAOctetParOctetGroupeeParCle)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    // Four pupils go in and two come out: the exempted one and the one with result 3 are left out.
    // "Zed" precedes "Bee", although later in the class, because key A sorts before B.
    TEleveCertificat dispense = TrEleve(QStringLiteral("Dispense"), QStringLiteral("A"));
    dispense.DispenseCG = true;
    TEleveCertificat gestion = TrEleve(QStringLiteral("Zed"), QStringLiteral("A"));
    gestion.ResultatGestion = 1;
    const QList<TClasseCertificat> classes{
        TrClasse(1, 6, {TrEleve(QStringLiteral("Bee"), QStringLiteral("B")), gestion, dispense,
                      TrEleve(QStringLiteral("Ajourne"), QStringLiteral("A"), 3)}),
    };
    const TResultatTransmission r = EcrireTransmissionAnnexeA(TrContexte(1), classes, dossier.path());
    ASSERT_EQ(r.Fichiers.size(), 1);
    EXPECT_EQ(QFileInfo(r.Fichiers[0]).fileName(), QStringLiteral("9_421__CESS_1_20260630_1.txt"));
    // The literal is cut after \xE9 because a hex escape would take in the "a" that follows. The
    // last field is O for the pupil with ResultatGestion 1 and N for the other.
    const QByteArray attendu =
        "#$#1#$#20250901#$#D12#$##$#1000#|#2007#*#1001#|#2121#$#Zed#$#L\xE9" "a#$#2#$#Li\xE8ge#$#150#$#20071105#$#"
        "20240901#$##$##$#20260630#$#Dupont#$#Anne#$#F#$#O#$#\r\n"
        "#$#1#$#20250901#$#D12#$##$#1000#|#2007#*#1001#|#2121#$#Bee#$#L\xE9" "a#$#2#$#Li\xE8ge#$#150#$#20071105#$#"
        "20240901#$##$##$#20260630#$#Dupont#$#Anne#$#F#$#N#$#\r\n";
    EXPECT_EQ(TrLit(r.Fichiers[0]), attendu);
    EXPECT_TRUE(r.Avertissements.isEmpty());
    EXPECT_EQ(r.Message(), QStringLiteral("Les fichiers de données ont été créés avec succès (1 fichier)."));
}

TEST(TransmissionCertificats, GroupeProfessionnelLitLaSixiemeEtSauteLElevesSansElle)
{
    QTemporaryDir dossier;
    // This pupil and the next each lack one thing the record needs and are of session 1, so the
    // same class list serves twice: session 2 passes them over, session 1 reports them.
    TEleveCertificat sansSixieme = TrEleve(QStringLiteral("Sans"), QStringLiteral("A"));
    sansSixieme.InscriptionSixieme = TDateTime();
    TEleveCertificat sansOption = TrEleve(QStringLiteral("Vide"), QStringLiteral("A"));
    sansOption.OptionSixieme.clear();
    const QList<TClasseCertificat> classes{
        TrClasse(2, 7, {TrEleve(QStringLiteral("Pro"), QStringLiteral("A"), 1, 2), sansSixieme, sansOption}),
    };
    const TResultatTransmission r = EcrireTransmissionAnnexeA(TrContexte(2), classes, dossier.path());
    ASSERT_EQ(r.Fichiers.size(), 1);
    EXPECT_EQ(QFileInfo(r.Fichiers[0]).fileName(), QStringLiteral("9_421__CESS_7_20260630_3.txt"));
    // The two others are of the first session: only "Pro" is listed.
    const QByteArray attendu = "#$#2#$#20250901#$##$#8408#|#32#$#1000#|#2007#*#1001#|#2121#$#Pro#$#L\xE9"
                               "a#$#2#$#Li\xE8ge#$#150#$#20071105#$#20240901#$#8408#$#20240901#$#20260915#$#"
                               "Dupont#$#Anne#$#F#$#N#$#\r\n";
    EXPECT_EQ(TrLit(r.Fichiers[0]), attendu);

    // In June the two without a sixth year are reported and skipped: no file.
    QTemporaryDir juin;
    const TResultatTransmission j = EcrireTransmissionAnnexeA(TrContexte(1), classes, juin.path());
    EXPECT_TRUE(j.Fichiers.isEmpty());
    // Checked by ASSERT since the next lines index the list. There is one warning for each of the
    // two pupils, in class order; "Pro", of session 2, adds none.
    ASSERT_EQ(j.Avertissements.size(), 2);
    EXPECT_TRUE(j.Avertissements[0].startsWith(QStringLiteral("Erreur de traitement de la date d'obtention")));
    EXPECT_TRUE(j.Avertissements[1].startsWith(QStringLiteral("Le code de l'option groupée")));
    EXPECT_TRUE(QDir(juin.path()).entryList(QDir::Files).isEmpty());
}

TEST(TransmissionCertificats, ValeursQuiDeplaceraientLesChampsSignalees)
{
    QTemporaryDir dossier;
    // Three fields that would spoil the record: a separator in the name, a line break in the
    // birthplace, and in the first name a letter outside Windows-1252, while the euro sign exists
    // there as byte 0x80.
    TEleveCertificat e = TrEleve(QStringLiteral("Nom#$#Faux"), QStringLiteral("A"));
    e.LieuNaissance = QStringLiteral("Ville\r\nNeuve");
    e.Prenom = QStringLiteral("Łucja€");
    const TResultatTransmission r = EcrireTransmissionAnnexeA(TrContexte(1), {TrClasse(1, 6, {e})}, dossier.path());
    ASSERT_EQ(r.Fichiers.size(), 1);
    const QByteArray contenu = TrLit(r.Fichiers[0]);
    EXPECT_TRUE(contenu.contains("#$#Nom Faux#$#?ucja\x80#$#2#$#Ville Neuve#$#"));
    // Nineteen fields, each preceded by a separator, plus the closing one. The count would be 21
    // if the name's own separator got through.
    EXPECT_EQ(contenu.count("#$#"), 20);
    EXPECT_EQ(contenu.count("\r\n"), 1);
    EXPECT_EQ(r.Avertissements.size(), 3);
    EXPECT_TRUE(r.Avertissements.join(QLatin1Char('|')).contains(QStringLiteral("« Ł »")));
}

TEST(TransmissionCertificats, AucunFichierQuandLesListesSontVides)
{
    QTemporaryDir dossier;
    const TResultatTransmission r =
        EcrireTransmissionAnnexeA(TrContexte(1), {TrClasse(1, 6, {TrEleve(QStringLiteral("Refuse"), QStringLiteral("A"), 4)})},
                                  dossier.path());
    EXPECT_TRUE(r.Fichiers.isEmpty());
    EXPECT_TRUE(QDir(dossier.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(r.Message().startsWith(QStringLiteral("Aucun fichier n'a été créé")));
}

TEST(TransmissionCertificats, ProcesVerbauxParTypeNiveauEtEnseignement)
{
    struct Cas
    {
        int type;
        QStringList fichiers;
    };
    const QList<TClasseCertificat> classes{
        TrClasse(2, 6, {TrEleve(QStringLiteral("P6"), QStringLiteral("A"))}),
        TrClasse(3, 6, {TrEleve(QStringLiteral("TQ6"), QStringLiteral("A"))}),
        TrClasse(3, 7, {TrEleve(QStringLiteral("TQ7"), QStringLiteral("A"))}),
    };
    // Certificate type 2, used for annex A above, must give no file here. The expected names are
    // in alphabetical order because they are also compared with the sorted directory.
    for (const Cas &cas : {Cas{3, {QStringLiteral("9_421__CePE1_7_20260630_1.txt"),
                                   QStringLiteral("9_421__CePE2_2_20260630_1.txt")}},
                           Cas{4, {QStringLiteral("9_421__CqPE1_2_20260630_1.txt"),
                                   QStringLiteral("9_421__CqPE1_7_20260630_1.txt")}},
                           Cas{6, {QStringLiteral("9_421__AcPE1_2_20260630_1.txt")}}, Cas{2, {}}}) {
        // A new directory for each case, so files of the case before cannot count.
        QTemporaryDir dossier;
        const TResultatTransmission r = EcrireTransmissionPV(TrContexte(1, cas.type), classes, dossier.path());
        SCOPED_TRACE(cas.type);
        QStringList noms;
        for (const QString &f : r.Fichiers)
            noms.append(QFileInfo(f).fileName());
        EXPECT_EQ(noms, cas.fichiers);
        EXPECT_EQ(QDir(dossier.path()).entryList(QDir::Files, QDir::Name), cas.fichiers);
    }
    // Field 12 stays empty; field 4 carries the grouped option.
    QTemporaryDir dossier;
    const TResultatTransmission r = EcrireTransmissionPV(TrContexte(1, 4), {classes[1]}, dossier.path());
    ASSERT_EQ(r.Fichiers.size(), 1);
    // The record has the same nineteen fields as annex A. Teaching type 3 is written as 2, and
    // fields 12 to 14 stay empty although the pupil has both dates and the option.
    EXPECT_EQ(TrLit(r.Fichiers[0]),
              QByteArray("#$#2#$#20250901#$##$#8408#|#32#$#1000#|#2007#*#1001#|#2121#$#TQ6#$#L\xE9"
                         "a#$#2#$#Li\xE8ge#$#150#$#20071105#$##$##$##$#20260630#$#Dupont#$#Anne#$#F#$#N#$#\r\n"));
}
