// The certificate documents as data: procès-verbaux of both sessions, lists,
// annexes with their numbering, the annex A grouped by key, the templates.

#include "documents/ReportFields.h"
#include "platform/report/ReportTemplate.h"
#include "internships/DocumentsCertificats.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One fixed context for all the tests: only the session varies, and a test that needs another
// setting changes its own copy. The school year 2025 runs from September 2025 to June 2026, which
// is why the June dates expected below are in 2026.
TContexteDocumentsCertificats DcContexte(int session)
{
    TContexteDocumentsCertificats c;
    c.AnneeScolaire = 2025;
    c.Session = session;
    c.NomEcoleFull = QStringLiteral("Athénée fictif de Test");
    c.NumFase = QStringLiteral("0421");
    c.RueEcole = QStringLiteral("Rue des Essais");
    c.NumeroEcole = QStringLiteral("12");
    c.CPEcole = QStringLiteral("4000");
    c.LocaliteEcole = QStringLiteral("Liège");
    c.NomDir = QStringLiteral("Dupont");
    c.PrenomDir = QStringLiteral("Anne");
    c.DirFemme = true;
    c.NomPresident = QStringLiteral("Martin");
    c.PrenomPresident = QStringLiteral("Luc");
    c.CivilitePresident = 1;
    c.DebutAnnee = TDateTime::EncodeDate(2025, 9, 1);
    c.FinAnnee = TDateTime::EncodeDate(2026, 6, 30);
    // A fixed day instead of the clock's, so that what is printed does not change with the date of
    // the run.
    c.Aujourdhui = TDateTime::EncodeDate(2026, 6, 28);
    return c;
}

// A girl born in Namur with the given result and session; the flags keep their defaults, and tests
// switch on only what they examine. The first name is "P" followed by the name, so "SansDate"
// becomes "SansDate PSansDate" in messages. The key matters only to the annex A, which groups by
// it.
TEleveCertificat DcEleve(const QString &nom, int resultat, int session, const QString &cle = QStringLiteral("G1"))
{
    TEleveCertificat e;
    e.Nom = nom;
    e.Prenom = QStringLiteral("P") + nom;
    e.Sexe = QStringLiteral("F");
    e.LieuNaissance = QStringLiteral("Namur");
    // A day and a month of one digit tell the date formats apart: "4 mars 2008", "04 mars" and
    // "04/03/2008" are all expected below.
    e.DateNaissance = TDateTime::EncodeDate(2008, 3, 4);
    e.Resultat = resultat;
    e.SessionDiplome = session;
    e.CleAnnexe = cle;
    return e;
}

// The code also serves as the grid code and within the orientation, so a printed orientation tells
// which class it came from. The level is 6 unless a test changes it.
TClasseCertificat DcClasse(const QString &code, int typeEnseignement, QList<TEleveCertificat> eleves)
{
    TClasseCertificat k;
    k.ClasseCode = code;
    k.GrilleCode = code;
    k.Orientation = QStringLiteral("Orientation ") + code;
    k.Niveau = 6;
    k.TypeEnseignement = typeEnseignement;
    k.Eleves = std::move(eleves);
    return k;
}

// An empty answer compares equal to QString(), so this cannot serve to tell an empty field from an
// absent one; the tests that need the difference call HasReportField.
QString DcV(const QStringList &valeurs, const char *nom)
{
    return ReportFieldValue(valeurs, QString::fromLatin1(nom));
}

// Node name -> pupils' names, in order.
QStringList DcContenu(const TReportDataTree &t)
{
    // A node gives its TypeReussite, a colon and its names, as in "1:Alpha,Beta". A node without
    // lines gives "2:", whereas "2:NEANT" means that it has one line printed with that word.
    QStringList s;
    for (int i = 0; i < t.Count(); ++i) {
        QStringList noms;
        for (const TReportDataLine &l : t.Node(i).Lines())
            noms.append(DcV(l.Values, "Nom"));
        s.append(DcV(t.Node(i).Values, "TypeReussite") + QLatin1Char(':') + noms.join(QLatin1Char(',')));
    }
    return s;
}

} // namespace

TEST(DocumentsCertificats, PVClasseRangeParResultatDeLaSession)
{
    TEleveCertificat sorti = DcEleve(QStringLiteral("Sorti"), 1, 1);
    // This pupil has succeeded in the right session, so leaving before the end of the year is the
    // only reason for his absence from the result.
    sorti.SortiAvantFin = true;
    TEleveCertificat etranger = DcEleve(QStringLiteral("Etranger"), 1, 1);
    etranger.NeEnBelgique = false;
    etranger.PaysNaissance = QStringLiteral("Italie");
    const TClasseCertificat k = DcClasse(QStringLiteral("6 P"), 2,
                                       {DcEleve(QStringLiteral("Ajourne"), 3, 1), etranger, sorti,
                                        DcEleve(QStringLiteral("Refuse"), 4, 1), DcEleve(QStringLiteral("Restr"), 2, 1),
                                        DcEleve(QStringLiteral("Session2"), 1, 2)});
    // Result numbers are not node numbers: 1 goes to node "1", 3 to node "2" and 4 to node "3".
    // Result 2 is in none of the three, and the pupil whose certificate is of the second session
    // does not appear in the first.
    const TReportDataTree t = ArbrePVClasse(DcContexte(1), k);
    EXPECT_EQ(DcContenu(t), (QStringList{QStringLiteral("1:Etranger"), QStringLiteral("2:Ajourne"),
                                       QStringLiteral("3:Refuse")}));
    // The country follows the place in brackets for a pupil not born in Belgium.
    EXPECT_EQ(DcV(t.Node(0).Line(0).Values, "LieuNaissance"), QStringLiteral("Namur (Italie)"));
    EXPECT_EQ(DcV(t.Node(0).Line(0).Values, "DateNaissance"), QStringLiteral("4 mars 2008"));
    EXPECT_EQ(DcV(t.Variables, "Session"), QStringLiteral("1ère Session"));
    EXPECT_EQ(DcV(t.Variables, "AnneeScolaireFull"), QStringLiteral("2025 - 2026"));
    EXPECT_EQ(DcV(t.Variables, "SexePresident"), QStringLiteral("La présidente"));
    EXPECT_EQ(DcV(t.Variables, "ArtSex"), QStringLiteral("La"));
    EXPECT_EQ(DcV(t.Variables, "DateDocument"), QString());

    // The same class in the second session: the June results no longer appear, but the three nodes
    // stay, with no line in the empty ones.
    const TReportDataTree t2 = ArbrePVClasse(DcContexte(2), k);
    EXPECT_EQ(DcContenu(t2), (QStringList{QStringLiteral("1:Session2"), QStringLiteral("2:"), QStringLiteral("3:")}));
    EXPECT_EQ(DcV(t2.Variables, "TypeSession"), QStringLiteral("2"));
}

TEST(DocumentsCertificats, DetailDeLImplantationSelonReglageEtSite)
{
    struct Cas
    {
        bool reglage;
        bool aSite;
        const char *code;
        const char *attendu;
    };
    // Each case after the first takes away one condition: the code becomes "A", the setting is
    // off, or the class has no site. The detail is shown only when all three hold.
    for (const Cas &cas : {Cas{true, true, "B", "1"}, Cas{true, true, "A", "0"}, Cas{false, true, "B", "0"},
                           Cas{true, false, "B", "0"}}) {
        TContexteDocumentsCertificats c = DcContexte(1);
        c.DetailImplantations = cas.reglage;
        TClasseCertificat k = DcClasse(QStringLiteral("6 P"), 2, {});
        k.AImplantation = cas.aSite;
        k.Implantation.Code = QString::fromLatin1(cas.code);
        k.Implantation.NomFull = QStringLiteral("Site des Tilleuls");
        const TReportDataTree t = ArbrePVClasse(c, k);
        SCOPED_TRACE(cas.code);
        EXPECT_EQ(DcV(t.Variables, "ShowDetailImplantation"), QString::fromLatin1(cas.attendu));
        // When the detail is not shown, the name of the site must be absent from the variables,
        // not merely empty.
        EXPECT_EQ(HasReportField(t.Variables, QStringLiteral("NomImplantationFull")), *cas.attendu == '1');
    }
}

TEST(DocumentsCertificats, PVQualificationPremiereSessionRecouvrementSansRefus)
{
    TEleveCertificat recouvre = DcEleve(QStringLiteral("Recouvre"), 1, 1);
    // This pupil has succeeded like the other one; the request alone takes him out of node "1" and
    // into the recovery node at the end.
    recouvre.DemandeRecouvrement = true;
    const TClasseCertificat k =
        DcClasse(QStringLiteral("6 TQ"), 3, {DcEleve(QStringLiteral("Reussi"), 1, 1), recouvre});
    const TReportDataTree t = ArbrePVQualification(DcContexte(1), k);
    // Node "2" stays and prints "NEANT" when nobody is in it. Node "3" is left out without a
    // refusal, and the recovery node is then called "1C" instead of "1B".
    EXPECT_EQ(DcContenu(t), (QStringList{QStringLiteral("1:Reussi"), QStringLiteral("2:NEANT"),
                                       QStringLiteral("1C:Recouvre")}));

    // A refusal keeps "1B" and prints node "3".
    TClasseCertificat avecRefus = k;
    avecRefus.Eleves.append(DcEleve(QStringLiteral("Refuse"), 4, 1));
    EXPECT_EQ(DcContenu(ArbrePVQualification(DcContexte(1), avecRefus)),
              (QStringList{QStringLiteral("1:Reussi"), QStringLiteral("2:NEANT"), QStringLiteral("3:Refuse"),
                           QStringLiteral("1B:Recouvre")}));
}

TEST(DocumentsCertificats, PVQualificationDeuxiemeSessionToujoursUnEtTrois)
{
    // Neither pupil may be printed: one is adjourned, which has no node in the second session, and
    // the other has his certificate from the first. Both nodes are still there with "NEANT".
    const TClasseCertificat k = DcClasse(QStringLiteral("6 TQ"), 3,
                                       {DcEleve(QStringLiteral("Ajourne"), 3, 2), DcEleve(QStringLiteral("Juin"), 1, 1)});
    EXPECT_EQ(DcContenu(ArbrePVQualification(DcContexte(2), k)),
              (QStringList{QStringLiteral("1:NEANT"), QStringLiteral("3:NEANT")}));
}

TEST(DocumentsCertificats, PVQualificationParSousClasseAvecSonJury)
{
    TEleveCertificat a = DcEleve(QStringLiteral("Alpha"), 1, 1);
    a.SousClasse = QStringLiteral("A");
    TEleveCertificat b = DcEleve(QStringLiteral("Beta"), 1, 1);
    b.SousClasse = QStringLiteral("B");
    TClasseCertificat k = DcClasse(QStringLiteral("6 TQ"), 3, {a, b});
    // Each entry is a sub-class, a name and a first name. The same person sits for both
    // sub-classes, and "B" comes first, so the list of sub-classes must be sorted and freed of its
    // repeat.
    k.Jury = {{QStringLiteral("B"), QStringLiteral("Leroy"), QStringLiteral("Paul")},
              {QStringLiteral("A"), QStringLiteral("Simon"), QStringLiteral("Eva")},
              {QStringLiteral("B"), QStringLiteral("Simon"), QStringLiteral("Eva")}};
    k.ApprobationJury = TDateTime::EncodeDate(2026, 5, 12);
    EXPECT_EQ(SousClassesJury(k), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    // The sub-class filters the pupils and the jury alike: Alpha is left out, and so is the entry
    // made for "A".
    const TReportDataTree t = ArbrePVQualification(DcContexte(1), k, QStringLiteral("B"));
    EXPECT_EQ(DcContenu(t).first(), QStringLiteral("1:Beta"));
    EXPECT_EQ(DcV(t.Variables, "Orientation"), QStringLiteral("Orientation 6 TQ (sous-classe B)"));
    // Each member is followed by an empty line, the last one too, so the text ends with two line
    // breaks.
    EXPECT_EQ(DcV(t.Variables, "ListeJury"), QStringLiteral("Leroy Paul\r\n\r\nSimon Eva\r\n\r\n"));
    EXPECT_EQ(DcV(t.Variables, "ApprobationJury"), QStringLiteral("12 mai 2026"));
}

TEST(DocumentsCertificats, ListeDesResultatsDeQualificationDeLAnnee)
{
    TEleveCertificat obtient = DcEleve(QStringLiteral("Obtient"), 1, 1);
    // This list goes by the year and result of the last qualification, which are kept apart from
    // the result and session set by DcEleve.
    obtient.AnneeDerniereQualification = 2025;
    obtient.ResultatDerniereQualification = 1;
    TEleveCertificat refuse = DcEleve(QStringLiteral("Refuse"), 4, 1);
    refuse.AnneeDerniereQualification = 2025;
    refuse.ResultatDerniereQualification = 4;
    TEleveCertificat ancien = DcEleve(QStringLiteral("Ancien"), 1, 1);
    ancien.AnneeDerniereQualification = 2024;
    ancien.ResultatDerniereQualification = 1;
    // Copied from the pupil who obtains it, so that being a free pupil is the only thing that can
    // keep him out.
    TEleveCertificat libre = obtient;
    libre.Nom = QStringLiteral("Libre");
    libre.Libre = true;
    TClasseCertificat k = DcClasse(QStringLiteral("7 P"), 2, {obtient, ancien, refuse, libre});
    k.Niveau = 7;

    const TReportDataTree t = ArbreListe(DcContexte(1), {k}, 34);
    ASSERT_EQ(t.Count(), 1);
    const TReportDataNode &n = t.Node(0);
    EXPECT_EQ(DcV(n.Values, "TotalDetail"), QStringLiteral("2"));
    EXPECT_EQ(DcV(n.Values, "DateResultat"), QStringLiteral("JUIN 2026"));
    EXPECT_EQ(DcV(n.Values, "PendantDuree"), QStringLiteral("."));
    EXPECT_EQ(DcV(n.Values, "SexeDir"), QStringLiteral("F"));
    EXPECT_EQ(DcV(n.Line(0).Values, "Resultat"), QStringLiteral("Obtient le certificat de qualification"));
    EXPECT_EQ(DcV(n.Line(1).Values, "Resultat"), QStringLiteral("N'obtient pas le certificat de qualification"));
    EXPECT_EQ(DcV(n.Line(0).Values, "JourMoisNaissance"), QStringLiteral("04 mars"));
    EXPECT_EQ(DcV(n.Line(0).Values, "TypeEnseignementCourt"), QStringLiteral("professionnel"));

    // The plain list keeps every present pupil, without result.
    const TReportDataTree liste = ArbreListe(DcContexte(1), {k}, 2);
    // Ancien is back because no qualification year is asked for; the free pupil is still left out.
    EXPECT_EQ(DcV(liste.Node(0).Values, "TotalDetail"), QStringLiteral("3"));
    EXPECT_FALSE(HasReportField(liste.Node(0).Values, QStringLiteral("DateResultat")));
}

TEST(DocumentsCertificats, AnnexesNumeroteesApresLaPremiereSession)
{
    // The first class mixes both sessions, the second has another technical teaching type, and the
    // third is general and must neither be printed nor counted.
    const QList<TClasseCertificat> classes{
        DcClasse(QStringLiteral("6 TQ"), 3,
               {DcEleve(QStringLiteral("Juin1"), 1, 1), DcEleve(QStringLiteral("Sept1"), 1, 2),
                DcEleve(QStringLiteral("Juin2"), 1, 1)}),
        DcClasse(QStringLiteral("6 TT"), 4, {DcEleve(QStringLiteral("Sept2"), 1, 2)}),
        DcClasse(QStringLiteral("6 G"), 1, {DcEleve(QStringLiteral("Autre"), 1, 2)}),
    };
    const TContexteDocumentsCertificats c = DcContexte(2);
    // Counts the certificates numbered in the first session for this group, here Juin1 and Juin2,
    // so that September goes on from there. Asking for type 3 also covers the class of type 4.
    int numero = DebutNumerotationAnnexe(c, classes, 3, 1);
    EXPECT_EQ(numero, 2);
    // numero is both input and output: it is raised before each pupil, so it enters as 2, gives 3
    // and 4 across the two nodes and leaves as 4. A following annex can go on from it.
    const TReportDataTree t = ArbreAnnexe(c, classes, 3, 1, numero);
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(DcV(t.Node(0).Values, "Orientation"), QStringLiteral("Qualification Orientation 6 TQ"));
    EXPECT_EQ(DcV(t.Node(0).Line(0).Values, "Num"), QStringLiteral("3"));
    EXPECT_EQ(DcV(t.Node(1).Line(0).Values, "Num"), QStringLiteral("4"));
    EXPECT_EQ(DcV(t.Variables, "TypeEnseignement"), QStringLiteral("technique"));
    EXPECT_EQ(DcV(t.Variables, "TypeReussite"), QStringLiteral("1"));
    EXPECT_EQ(numero, 4);
    // Nothing comes before the first session, so its numbering starts from 0.
    EXPECT_EQ(DebutNumerotationAnnexe(DcContexte(1), classes, 3, 1), 0);
}

TEST(DocumentsCertificats, AnnexesQuatreDuCE2DNImprimentQueLaPremierePartie)
{
    const QList<TClasseCertificat> classes{
        DcClasse(QStringLiteral("4 G"), 1, {DcEleve(QStringLiteral("Reussi"), 1, 1), DcEleve(QStringLiteral("Refuse"), 4, 1)}),
        DcClasse(QStringLiteral("4 P"), 2, {DcEleve(QStringLiteral("Pro"), 1, 1)}),
    };
    TDocumentsCertificats run;
    // These annexes take their classes from the second list and the first may be empty; document
    // 18 below does the opposite.
    ConstruitDocumentCertificat(DcContexte(1), 3, {}, classes, run);
    // One section 1 (tag 31) a teaching-type group, nothing else.
    ASSERT_EQ(run.Count(), 2);
    EXPECT_EQ(run.Rapport(0).Name(), QStringLiteral("Test"));
    EXPECT_EQ(DcV(run.Arbre(0).Variables, "TypeEnseignement"), QStringLiteral("général"));
    EXPECT_EQ(DcV(run.Arbre(1).Variables, "TypeEnseignement"), QStringLiteral("professionnel"));
    EXPECT_TRUE(run.Messages.isEmpty());

    // Annexes 6 have their five parts for each group.
    TDocumentsCertificats six;
    ConstruitDocumentCertificat(DcContexte(1), 4, {}, classes, six);
    // Two teaching-type groups of five parts each.
    EXPECT_EQ(six.Count(), 10);
}

TEST(DocumentsCertificats, ProfesseursDesAnnexesDeuxParNoeudSansDoublon)
{
    TClasseCertificat a = DcClasse(QStringLiteral("6 P"), 2, {});
    // Four entries for three people: "Adam Léa" and "adam léa" count as one because case is
    // ignored. The names are put in upper case, accents included, and sorted across the classes,
    // so Zola comes last although he is entered first.
    a.Professeurs = {QStringLiteral("Zola Émile"), QStringLiteral("Adam Léa")};
    TClasseCertificat b = DcClasse(QStringLiteral("6 P2"), 2, {});
    b.Professeurs = {QStringLiteral("adam léa"), QStringLiteral("Marc Jo")};
    const TReportDataTree t = ArbreProfesseursAnnexe(DcContexte(1), {a, b}, 2);
    ASSERT_EQ(t.Count(), 2);
    EXPECT_EQ(DcV(t.Node(0).Values, "NomProf"), QStringLiteral("ADAM LÉA"));
    EXPECT_EQ(DcV(t.Node(0).Values, "NomProf2"), QStringLiteral("MARC JO"));
    EXPECT_EQ(DcV(t.Node(1).Values, "NomProf"), QStringLiteral("ZOLA ÉMILE"));
    // With three names the second node has only one, and its second field is absent.
    EXPECT_FALSE(HasReportField(t.Node(1).Values, QStringLiteral("NomProf2")));
}

TEST(DocumentsCertificats, AnnexeAGroupeParCleEtLangues)
{
    TEleveCertificat anglais = DcEleve(QStringLiteral("Anglais"), 1, 1, QStringLiteral("G6-A-N-E"));
    anglais.Numero = QStringLiteral("1234-00001");
    TEleveCertificat dispense = DcEleve(QStringLiteral("Dispense"), 1, 1, QStringLiteral("G6-A-N-E"));
    // This pupil shares the key and the success of the one before; only the exemption differs, and
    // it keeps her out of the group's list and total.
    dispense.DispenseCG = true;
    TEleveCertificat neerl = DcEleve(QStringLiteral("Neerl"), 4, 1, QStringLiteral("G6-N-A-E"));
    neerl.Subdivision = QStringLiteral("Sciences");
    TClasseCertificat g = DcClasse(QStringLiteral("6 G"), 1, {neerl, anglais, dispense,
                                                            DcEleve(QStringLiteral("Sept"), 1, 2, QStringLiteral("G6-N-A-E"))});
    TClasseCertificat vide = DcClasse(QStringLiteral("6 TQ"), 3, {DcEleve(QStringLiteral("Sans"), 0, 0, QStringLiteral("TQ"))});

    // The groups come in the order of their keys, although the pupil of "G6-N-A-E" is first in the
    // class. The second class adds no group, since its pupil has neither a result nor a session.
    const std::vector<TNoeudCertificat> a = ArbreAnnexeA(DcContexte(1), {g, vide});
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].Libelle, QStringLiteral("G6-A-N-E"));
    EXPECT_EQ(a[1].Libelle, QStringLiteral("G6-N-A-E"));
    // Group 1: one success, nobody refused.
    ASSERT_EQ(a[0].Enfants.size(), 2u);
    EXPECT_EQ(a[0].Enfants[0].Enfants.size(), 1u);
    EXPECT_EQ(a[0].Enfants[0].Enfants[0].Valeur(QStringLiteral("NumCESS")), QStringLiteral("1234-00001"));
    EXPECT_EQ(a[0].Enfants[0].Enfants[0].Valeur(QStringLiteral("DateNaissance")), QStringLiteral("04/03/2008"));
    // An empty part still has one child, labelled "Neant", whose name is printed as "NEANT"; code
    // that counts children must not take it for a pupil.
    EXPECT_EQ(a[0].Enfants[1].Enfants[0].Libelle, QStringLiteral("Neant"));
    EXPECT_EQ(a[0].Valeur(QStringLiteral("TotCESS")), QStringLiteral("1"));
    EXPECT_EQ(a[0].Valeur(QStringLiteral("CbGeneral")), QStringLiteral("1"));
    EXPECT_EQ(a[0].Valeur(QStringLiteral("CbTransition")), QStringLiteral("1"));
    EXPECT_EQ(a[0].Valeur(QStringLiteral("CbQualification")), QStringLiteral("0"));
    // Group 2: the refusal and the second session's certificate are refused in June.
    EXPECT_EQ(a[1].Enfants[0].Enfants[0].Valeur(QStringLiteral("Nom")), QStringLiteral("NEANT"));
    // Neerl is refused outright, and Sept counts as refused in June because her certificate is of
    // the second session.
    ASSERT_EQ(a[1].Enfants[1].Enfants.size(), 2u);
    EXPECT_EQ(a[1].Valeur(QStringLiteral("TotCESS")), QStringLiteral("0"));
    EXPECT_EQ(a[1].Valeur(QStringLiteral("Subdivision")), QStringLiteral("Sciences"));

    // In September only the second session counts.
    const std::vector<TNoeudCertificat> sept = ArbreAnnexeA(DcContexte(2), {g});
    // The group "G6-A-N-E" is gone, since both of its pupils belong to the first session.
    ASSERT_EQ(sept.size(), 1u);
    EXPECT_EQ(sept[0].Enfants[0].Enfants[0].Valeur(QStringLiteral("Nom")), QStringLiteral("Sept"));
}

TEST(DocumentsCertificats, AnnexeAVideDonneSonInformation)
{
    TDocumentsCertificats run;
    // The class is given in the first list, the one the annex A reads. Without pupils no list is
    // produced, and the message is the only result.
    ConstruitDocumentCertificat(DcContexte(1), 18, {DcClasse(QStringLiteral("6 G"), 1, {})}, {}, run);
    EXPECT_TRUE(run.Listes.empty());
    EXPECT_EQ(run.Messages, QStringList{kAucunCESS});

    TDocumentsCertificats plein;
    ConstruitDocumentCertificat(DcContexte(1), 18,
                                {DcClasse(QStringLiteral("6 G"), 1, {DcEleve(QStringLiteral("Un"), 1, 1)})}, {}, plein);
    ASSERT_EQ(plein.Listes.size(), 1u);
    EXPECT_EQ(plein.Listes[0].Modele, QStringLiteral("Cess_AnnexeA"));
    EXPECT_EQ(ReportFieldValue(plein.Listes[0].Variables, QStringLiteral("ArtDir")), QStringLiteral("La présidente"));
    // The template name put in the list must be one that can really be loaded.
    EXPECT_FALSE(ModeleDocumentCertificat(plein.Listes[0].Modele).isEmpty());
}

TEST(DocumentsCertificats, ModeleManquantSignaleEnNommantLeDocument)
{
    TDocumentsCertificats run;
    // An unknown template gives false and adds no report. The message names both the title the
    // user knows and the template that was not found.
    EXPECT_FALSE(run.Ajoute(QStringLiteral("Inexistant"), QStringLiteral("Liste des élèves"), TReportDataTree()));
    EXPECT_EQ(run.Count(), 0);
    ASSERT_EQ(run.Messages.size(), 1);
    EXPECT_TRUE(run.Messages[0].contains(QStringLiteral("« Liste des élèves »")));
    EXPECT_TRUE(run.Messages[0].contains(QStringLiteral("Inexistant")));
}

TEST(DocumentsCertificats, ChaqueModeleSePrepareSurSonArbre)
{
    // One success and one refusal, so that both outcomes go through the templates.
    const QList<TClasseCertificat> classes{
        DcClasse(QStringLiteral("6 TQ"), 3, {DcEleve(QStringLiteral("Un"), 1, 1), DcEleve(QStringLiteral("Deux"), 4, 1)})};
    // The classes are passed as both lists because the documents do not all read the same one.
    for (int document : {1, 2, 4, 10, 14, 22, 34}) {
        TDocumentsCertificats run;
        ConstruitDocumentCertificat(DcContexte(1), document, classes, classes, run);
        SCOPED_TRACE(document);
        // Asserted so that a document which builds nothing fails here instead of passing through
        // an empty loop.
        ASSERT_GT(run.Count(), 0);
        EXPECT_TRUE(run.Messages.isEmpty());
        for (int i = 0; i < run.Count(); ++i) {
            TReport &r = run.Rapport(i).Report();
            // Prepare comes first, as the pages are its result; on failure the report's own error
            // text is printed.
            EXPECT_TRUE(r.Prepare()) << r.ErrorText().toStdString();
            EXPECT_FALSE(r.Pages().empty());
        }
    }
}

TEST(DocumentsCertificats, ModelesDesListesSeLisent)
{
    // The annex A is named by hand because it is not a pupil's certificate; the loop below finds
    // the other names.
    QStringList noms{QStringLiteral("Cess_AnnexeA")};
    // A number without a pupil's template gives an empty name and is passed over.
    for (int document = 11; document <= 33; ++document)
        if (!ModeleCertificatEleve(document, 2025).isEmpty())
            noms.append(ModeleCertificatEleve(document, 2025));
    // The template depends on the school year as well, so documents 13 and 30 are also read under
    // the name they have for 2020.
    noms.append(ModeleCertificatEleve(13, 2020));
    noms.append(ModeleCertificatEleve(30, 2020));
    for (const QString &nom : noms) {
        TReportTemplate t;
        QString erreur;
        EXPECT_TRUE(ReadReportTemplate(ModeleDocumentCertificat(nom), nom, t, &erreur))
            << nom.toStdString() << ": " << erreur.toStdString();
    }
}

TEST(DocumentsCertificats, CertificatsParEleveAvecLeurPropreImplantation)
{
    TContexteDocumentsCertificats c = DcContexte(1);
    c.TypeCertificat = 4;
    c.DetailImplantations = true;
    TClasseCertificat nord = DcClasse(QStringLiteral("6 P NORD"), 5, {DcEleve(QStringLiteral("Nord"), 1, 1)});
    nord.AImplantation = true;
    nord.Implantation.Code = QStringLiteral("B");
    nord.Implantation.NomEcoleCooperant = QStringLiteral("Lycée coopérant Nord");
    nord.Implantation.NomSiegeSocial = QStringLiteral("Siège Nord");
    // Raised from the level 6 that DcClasse gives, so the two classes differ in level as well as
    // in site.
    nord.Niveau = 7;
    nord.Eleves[0].OrientationEtude = QStringLiteral("Cuisine");
    nord.Eleves[0].Profils = {QStringLiteral("Commis de cuisine"), QStringLiteral("Agent de gardiennage")};
    nord.Eleves[0].ModeleCPU = true;
    // Three pupils for three outcomes: Sud is printed, Rate is refused and SansLibelle is left
    // without an orientation label. This site has no head office name either, so the school's name
    // has to take its place.
    TClasseCertificat sud = DcClasse(QStringLiteral("6 P SUD"), 2,
                                     {DcEleve(QStringLiteral("Sud"), 1, 1), DcEleve(QStringLiteral("Rate"), 4, 1),
                                      DcEleve(QStringLiteral("SansLibelle"), 1, 1)});
    sud.AImplantation = true;
    sud.Implantation.Code = QStringLiteral("C");
    sud.Implantation.NomEcoleCooperant = QStringLiteral("Lycée coopérant Sud");
    sud.Eleves[0].OrientationEtude = QStringLiteral("Vente");
    sud.Eleves[1].OrientationEtude = QStringLiteral("Vente");

    // The last argument tells whether pupils who failed are included; with false the two nodes are
    // Nord and Sud, in the order of the classes.
    const TCertificatsEleves r = ArbreCertificats(c, 13, {nord, sud}, false);
    EXPECT_EQ(r.Modele, QStringLiteral("CertificatQualifNew"));
    ASSERT_EQ(r.Noeuds.size(), 2u);
    const TNoeudCertificat &n = r.Noeuds[0];
    const TNoeudCertificat &s = r.Noeuds[1];
    EXPECT_EQ(n.Valeur(QStringLiteral("NomEcoleCooperant")), QStringLiteral("Lycée coopérant Nord"));
    EXPECT_EQ(n.Valeur(QStringLiteral("NomEcoleOfficiel")), QStringLiteral("Siège Nord"));
    EXPECT_EQ(n.Valeur(QStringLiteral("IsCPU")), QStringLiteral("1"));
    EXPECT_EQ(n.Valeur(QStringLiteral("ProfilFormation2")), QStringLiteral("Agent de gardiennage"));
    EXPECT_EQ(n.Valeur(QStringLiteral("AttestationSpecifique3")), QStringLiteral("1"));
    EXPECT_EQ(s.Valeur(QStringLiteral("NomEcoleCooperant")), QStringLiteral("Lycée coopérant Sud"));
    EXPECT_EQ(s.Valeur(QStringLiteral("NomEcoleOfficiel")), QStringLiteral("Athénée fictif de Test"));
    EXPECT_EQ(s.Valeur(QStringLiteral("CodeImplantation")), QStringLiteral("C"));
    // A pupil who does not follow the CPU model has no such field at all, rather than one set to
    // "0".
    EXPECT_FALSE(HasReportField(s.Variables, QStringLiteral("IsCPU")));
    // What belongs to a site is carried by each pupil's node. Among the shared variables there
    // would be room for one value only, and pupils of two sites could not both be right.
    EXPECT_FALSE(HasReportField(r.Variables, QStringLiteral("NomEcoleCooperant")));
    EXPECT_EQ(DcV(r.Variables, "FinAnnee"), QStringLiteral("30 juin 2026"));
    // The pupil whose grid has no official label is skipped with the warning.
    ASSERT_EQ(r.Avertissements.size(), 1);
    EXPECT_TRUE(r.Avertissements[0].contains(QStringLiteral("SansLibelle")));

    // Including those who failed adds the refused pupil.
    EXPECT_EQ(ArbreCertificats(c, 13, {nord, sud}, true).Noeuds.size(), 3u);
}

TEST(DocumentsCertificats, DateDeCertificatManquanteArreteTout)
{
    TContexteDocumentsCertificats c = DcContexte(1);
    c.TypeCertificat = 3;
    TClasseCertificat k = DcClasse(QStringLiteral("1 D3 3C P"), 2,
                                   {DcEleve(QStringLiteral("Date"), 1, 1), DcEleve(QStringLiteral("SansDate"), 1, 1)});
    // This kind of class needs a date for each certificate; the first pupil receives one and the
    // second does not.
    k.ComplementaireD3 = true;
    k.NiveauTroisiemeDegre = 6;
    k.Eleves[0].DateCertificat = TDateTime::EncodeDate(2026, 6, 20);
    // All pupils get a label, so that the warning about a lacking one cannot mix with the message
    // expected here.
    for (TEleveCertificat &e : k.Eleves)
        e.OrientationEtude = QStringLiteral("Vente");
    TDocumentsCertificats run;
    ConstruitDocumentCertificat(c, 15, {k}, {k}, run);
    // One undated pupil is enough to drop the whole list, including the one whose date is known,
    // and to raise Arrete. This is stricter than a lacking label, which skips only the pupil
    // concerned.
    EXPECT_TRUE(run.Listes.empty());
    EXPECT_TRUE(run.Arrete);
    ASSERT_EQ(run.Messages.size(), 1);
    EXPECT_TRUE(run.Messages[0].startsWith(
        QStringLiteral("Aucune date d'obtention du certificat n'est encodée pour l'élève SansDate PSansDate.")));

    k.Eleves[1].DateCertificat = TDateTime::EncodeDate(2026, 6, 20);
    // A fresh run, so that Arrete and the messages of the first one play no part.
    TDocumentsCertificats ok;
    ConstruitDocumentCertificat(c, 15, {k}, {k}, ok);
    EXPECT_FALSE(ok.Arrete);
    ASSERT_EQ(ok.Listes.size(), 1u);
    EXPECT_EQ(ok.Listes[0].Noeuds.size(), 2u);
    EXPECT_EQ(ok.Listes[0].Noeuds[0].Valeur(QStringLiteral("Niveau")), QStringLiteral("6"));
}
