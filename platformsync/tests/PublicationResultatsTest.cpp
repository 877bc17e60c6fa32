// The year-end results told to the families: the decision texts by sex and
// channel, the SMS and mail messages, the SMS run through the school's
// route with a refusal, the mail run with a refused address, the dates of
// each session written and deleted, and the platform channel on the fake
// platform.

#include "platformsync/PublicationResultats.h"

#include "core/GlobalRecords.h"
#include "documents/DocumentsSchema.h"
#include "documents/SmsRoutes.h"
#include "model/student/Class_Eleve.h"
#include "platformsync/tests/EnvoisFixture.h"

#include <QScopeGuard>

namespace {

using namespace envoistest;

// One row of the decision table: a sex code, a decision code and the two texts expected for them,
// one per channel. The strings are narrow literals holding UTF-8, so they must go through
// QString::fromUtf8 before any comparison, or the accents would not match.
struct CasDecision
{
    int sexe, decision;
    const char *sms, *mail;
};

TEST(PublicationTextes, DecisionTextsBySexAndChannel)
{
    // Whole strings are compared, so punctuation counts. Decision 10 ends with a full stop by SMS
    // and without one by mail, 24 and 27 for a boy do the opposite, and 23 has another sentence
    // altogether. The last three rows fix the fallback: sex 0, decision 0 and decision 31 give an
    // empty text on both channels instead of an error.
    const CasDecision cas[] = {
        {1, 1, "est admis dans la classe supérieure.", "est admis dans la classe supérieure."},
        {2, 1, "est admise dans la classe supérieure.", "est admise dans la classe supérieure."},
        {2, 3,
         "est ajournée : elle doit, pour être admise dans la classe supérieure, réussir, en 2e session, un examen "
         "portant sur la (les) discipline(s) suivante(s) : ",
         "est ajournée : elle doit, pour être admise dans la classe supérieure, réussir, en 2e session, un examen "
         "portant sur la (les) discipline(s) suivante(s) : "},
        {1, 10, "est orienté en 3e année dans les formes et sections.",
         "est orienté en 3e année dans les formes et sections"},
        {2, 11, "a réussi le 1er degré.", "a réussi le 1er degré."},
        {2, 17, "est obtient le CEB après analyse de son dossier.", "est obtient le CEB après analyse de son dossier."},
        {1, 23, "se voit proposer une epreuve de remise à niveau.", "Epreuve de remise à niveau."},
        {2, 24, "est réorientée", "est réorientée."},
        {1, 27, "est orienté vers le DFPC", "est orienté vers le DFPC."},
        {2, 27, "est orientée vers le DFPC.", "est orientée vers le DFPC."},
        {1, 29, "est en demande de dérogation pour recommencer une 5e année.",
         "est en demande de dérogation pour recommencer une 5e année"},
        {2, 30, "se voit proposer une epreuve de remise à niveau.", "Epreuve de remise à niveau."},
        {0, 1, "", ""},
        {1, 0, "", ""},
        {2, 31, "", ""},
    };
    for (const CasDecision &c : cas) {
        // EXPECT lets the loop go on after a mismatch, and the "sex/decision" suffix, such as
        // 2/17, tells which row failed.
        EXPECT_EQ(TexteDecisionSms(c.sexe, c.decision), QString::fromUtf8(c.sms)) << c.sexe << "/" << c.decision;
        EXPECT_EQ(TexteDecisionMail(c.sexe, c.decision), QString::fromUtf8(c.mail)) << c.sexe << "/" << c.decision;
    }
    // The letter G gives 1 and F gives 2. Another letter, here X, gives 0, which the table above
    // shows leads to empty texts.
    EXPECT_EQ(CodeSexeResultat(QStringLiteral("G")), 1);
    EXPECT_EQ(CodeSexeResultat(QStringLiteral("F")), 2);
    EXPECT_EQ(CodeSexeResultat(QStringLiteral("X")), 0);
}

// One pupil's result with both renderings expected from it: a single string for the SMS and a list
// of lines for the mail.
struct CasMessage
{
    const char *cas;
    TDonneesResultat donnees;
    QString sms;
    QStringList mail;
};

TEST(PublicationTextes, MessagesAsTheFamiliesReadThem)
{
    // The expected messages are built from the shared opening constant, so rewording it does not
    // break these cases; what they fix is the order of the pieces and the spaces between them.
    const QString debut = kDebutMessageResultat;
    const QString ajourne = TexteDecisionSms(1, 3);
    // The values of a row are positional: name, sex, session, decision, two subject lists,
    // certificate and a flag. The mail cuts a subject list at its commas, so "Français,
    // Mathématiques" becomes two lines, while the SMS keeps it whole. With session 2 and decision
    // 1 the subjects given are dropped from both. Without a deliberation the SMS is empty, but the
    // mail still has its opening line followed by an empty one.
    const CasMessage cas[] = {
        {"ajourné, deux matières",
         {QStringLiteral("DUPONT Jean"), 1, 1, 3, QString(), QStringLiteral("Français, Mathématiques"), QString(), false},
         debut + QStringLiteral("DUPONT Jean ") + ajourne + QStringLiteral("  Français, Mathématiques"),
         {debut + QStringLiteral("DUPONT Jean "), ajourne, QStringLiteral("Français"), QStringLiteral("Mathématiques")}},
        {"décision de septembre : jamais les matières",
         {QStringLiteral("DUPONT Jean"), 1, 2, 1, QString(), QStringLiteral("Français"), QString(), false},
         debut + QStringLiteral("DUPONT Jean est admis dans la classe supérieure. "),
         {debut + QStringLiteral("DUPONT Jean "), QStringLiteral("est admis dans la classe supérieure.")}},
        {"certificat collé au texte qui précède",
         {QStringLiteral("MARTIN Léa"), 2, 1, 2, QStringLiteral("Mathématiques (Général de transition), Latin (Général de transition)"),
          QString(), QStringLiteral("C.E.B."), false},
         debut + QStringLiteral("MARTIN Léa ") + TexteDecisionSms(2, 2) +
             QStringLiteral(" Mathématiques (Général de transition), Latin (Général de transition)Certificat obtenu : C.E.B."),
         {debut + QStringLiteral("MARTIN Léa "), TexteDecisionMail(2, 2), QStringLiteral("Mathématiques (Général de transition)"),
          QStringLiteral("Latin (Général de transition)"), QStringLiteral("Certificat obtenu : C.E.B.")}},
        {"sans délibération", {QStringLiteral("MARTIN Léa"), 2, 0, 0, QString(), QString(), QString(), false}, QString(),
         {debut + QStringLiteral("MARTIN Léa "), QString()}},
    };
    for (const CasMessage &c : cas) {
        EXPECT_EQ(MessageSmsResultat(c.donnees), c.sms) << c.cas;
        EXPECT_EQ(LignesMailResultat(c.donnees), c.mail) << c.cas;
    }
    // The year passed is the one in which the school year starts, so 2024 gives June 2025 for
    // session 1 and September 2025 for session 2.
    EXPECT_EQ(SujetMailResultat(1, 2024), QStringLiteral("Résultat de fin d'année - Juin 2025"));
    EXPECT_EQ(SujetMailResultat(2, 2024), QStringLiteral("Résultat de fin d'année - Septembre 2025"));
}

// Registers the documents schema from a constructor. Base classes are built in the order they are
// listed, so putting this one before EnvoisFixture makes the registration run before the fixture's
// own constructor; a member or SetUp() would come too late for that.
struct EnregistreDocumentsDabord
{
    EnregistreDocumentsDabord() { RegisterDocumentsSchema(); }
};

// Prepares four pupils with known decisions, phone numbers and mail addresses, on which the tests
// below rely by index: 0 is admitted, 1 is adjourned, 2 has no deliberation, 3 is admitted but its
// number and address are refused by the fakes. Tests change the database by SQL, then call
// OuvreEcole() and look the pupils up again.
class PublicationResultats : private EnregistreDocumentsDabord, public EnvoisFixture
{
protected:
    void SetUp() override
    {
        EnvoisFixture::SetUp();
        // Copied before the settings below are changed, so that TearDown() can put the global back
        // and later tests do not inherit this school.
        m_params = GlobalParams;
        GlobalParams.SIEL_MAIL = false;
        // This value comes back in front of the SMS text: the run is expected to send "ATHENEE>"
        // and then the message.
        GlobalParams.SMS_ACRECO = QStringLiteral("ATHENEE");
        // With this setting off the SMS run sends nothing at all, which a test below checks by
        // switching it off again.
        GlobalParams.NouveauModuleSmsActif = true;
        // The name and address open the mail body as three lines, the last one joining postcode
        // and town: "5000 Namur".
        GlobalParams.NOM_ECOLE = QStringLiteral("Athénée des Deux Rives");
        GlobalParams.ADRS_ECOLE = QStringLiteral("Rue Haute, 12");
        GlobalParams.CP_ECOLE = QStringLiteral("5000");
        GlobalParams.LOCA_ECOLE = QStringLiteral("Namur");
        // Four pupils present, with their decisions.
        for (int c = 0; c < m_ecole->NbClasses() && m_ids.size() < 4; ++c) {
            TClasse *classe = m_ecole->GetClasse(c);
            // Both loops stop at four pupils, so they may come from one class or several. Tests
            // must not assume a common class; the one on the trees compares the classes
            // explicitly.
            for (int i = 0; i < classe->NbEleves() && m_ids.size() < 4; ++i)
                if (TEleve *e = classe->GetEleve(i); e && !e->FlgSortie && !e->FlgDateLibre)
                    m_ids << e->ELEVE_ID;
        }
        // A fatal failure in SetUp() makes the framework skip the test body, so no test indexes
        // m_ids with fewer than four entries.
        ASSERT_EQ(m_ids.size(), 4);
        // There is no WHERE clause: the second responsible person is switched off as a recipient
        // for the whole table. The counts expected later, three SMS calls for instance, rest on
        // one number per pupil.
        ExecSql(QStringLiteral("UPDATE ADRESSE SET FLG_RESPONSABLE2_SMS_TEL1 = 0, FLG_RESPONSABLE2_SMS_TEL2 = 0, "
                               "FLG_RESPONSABLE2_SMS_TEL3 = 0, FLG_RESPONSABLE2_MAIL = 0"));
        // After the sex come the session of the decision and its code. The fakes recognise the
        // refused pupil by the number ending in 0004 and by the address starting with "refus", so
        // these values and the lambdas must change together.
        Decision(m_ids[0], "M", 1, 1, "0470000001", "jean@famille.example");
        Decision(m_ids[1], "F", 1, 3, "0470000002", "lea@famille.example");
        Decision(m_ids[2], "M", 0, 0, "0470000003", "sans@famille.example");
        Decision(m_ids[3], "F", 1, 1, "0470000004", "refus@famille.example");
        // The rows were written behind the model's back, so the school is reopened to read them.
        // The class pointer is taken afterwards, from the reopened school.
        OuvreEcole();
        m_classe = m_ecole->GetEleveById(m_ids[0])->Classe;
    }
    void TearDown() override
    {
        // The lambdas installed by the tests capture local variables by reference. Those are gone
        // once the test body ends, so the hook is emptied first.
        SetAppelSpryngForTests({});
        GlobalParams = m_params;
        EnvoisFixture::TearDown();
    }
    // Writes a pupil's situation straight into the tables; the school has to be reopened before
    // the model shows it. The phone number is stored by an UPDATE, so it needs an existing ADRESSE
    // row for that pupil.
    static void Decision(int eleve, const char *sexe, int resultat, int decision, const char *tel, const char *mail)
    {
        ExecSql(QStringLiteral("UPDATE ELEVES SET SEXE_TYPE = '%1' WHERE ELEVE_ID = %2").arg(QLatin1String(sexe)).arg(eleve));
        // RESULTAT holds the session that decided (1 or 2, 0 for none) and TYPE_RESULTAT the
        // decision code. The year is not part of the condition, so all ETUDES rows of the pupil
        // are changed.
        ExecSql(QStringLiteral("UPDATE ETUDES SET RESULTAT = %1, TYPE_RESULTAT = %2 WHERE ELEVE_ID = %3")
                    .arg(resultat)
                    .arg(decision)
                    .arg(eleve));
        ExecSql(QStringLiteral("UPDATE ADRESSE SET TEL_SMS = '%1' WHERE ELEVE_ID = %2").arg(QLatin1String(tel)).arg(eleve));
        // Deleting before inserting leaves one INFO_ELEVE row per pupil, whether or not there was
        // one before.
        ExecSql(QStringLiteral("DELETE FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(eleve));
        ExecSql(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, MAIL) VALUES (%1, '%2')").arg(eleve).arg(QLatin1String(mail)));
    }
    // Resolves the ids in the school as currently opened, in the order of m_ids. Results are
    // compared with lists of pointers, so both the instances and the order matter.
    QList<TEleve *> Eleves() const
    {
        QList<TEleve *> out;
        for (int id : m_ids)
            out << m_ecole->GetEleveById(id);
        return out;
    }
    // Pairs the four pupils with the same flag telling whether their class is ticked, which is
    // what lets RecordDates() date the class as well.
    QList<TSelectionResultat> Selection(bool classeCochee) const
    {
        QList<TSelectionResultat> out;
        for (TEleve *e : Eleves())
            out << TSelectionResultat{e, classeCochee};
        return out;
    }
    // Reads the stored date for the school year 2024, not the model's copy. The column name is
    // pasted into the statement because an identifier cannot be a query parameter.
    static QVariant Date(int eleve, const char *colonne)
    {
        return FirstValue(QStringLiteral("SELECT %1 FROM INFO_ELEVE_ANNEE WHERE ELEVE_ID = %2 AND ANNEE_SCOLAIRE = 2024")
                              .arg(QLatin1String(colonne))
                              .arg(eleve));
    }
    // A missing value and an SQL NULL both count as no date.
    static bool ADate(int eleve, const char *colonne)
    {
        const QVariant v = Date(eleve, colonne);
        return v.isValid() && !v.isNull();
    }
    // Flattens sites, classes and pupils into one list of ids, so a test can ask whether a pupil
    // is on a page without knowing its class.
    static QList<int> IdsArbre(const TArbrePublication &a)
    {
        QList<int> ids;
        for (const TSitePublication &s : a.Sites)
            for (const TClassePublication &c : s.Classes)
                for (const TElevePublication &e : c.Eleves)
                    ids << e.Eleve->ELEVE_ID;
        return ids;
    }

    TQuioGlobalParams m_params;
    // Ids rather than pointers, because they still designate the same pupils after the school is
    // reopened.
    QList<int> m_ids;
    // Class of the first pupil; a test that reopens the school and still needs it has to read it
    // again.
    TClasse *m_classe = nullptr;
};

TEST_F(PublicationResultats, SmsRunSendsThroughTheModuleAndDatesOnlyTheAcceptedPupils)
{
    QStringList envoyes;
    // Stands in for the gateway call: the return value says whether the message was accepted, and
    // the last argument carries back the identifier or the reason for refusal.
    SetAppelSpryngForTests([&](const QString &texte, const QString &numero, QString &reponse) {
        // Keeping the last nine digits turns 0470000001 into 470000001, so the check does not
        // depend on the prefix the run puts in front.
        envoyes << numero.right(9) + QLatin1Char('|') + texte;
        if (numero.endsWith(QLatin1String("470000004"))) {
            reponse = QStringLiteral("Numéro refusé par la passerelle");
            return false;
        }
        reponse = QStringLiteral("uid-") + numero.right(1);
        return true;
    });

    const TResultatPublication r = EnvoieResultatsSms(*m_ecole, Eleves(), 1);

    const TEleve *jean = m_ecole->GetEleveById(m_ids[0]);
    // Three calls for four pupils: the one without a deliberation never reaches the gateway, the
    // refused one does. Hence two sent, although three were tried. The assertion is fatal because
    // the entries are indexed next.
    ASSERT_EQ(envoyes.size(), 3) << envoyes.join(QLatin1Char('\n')).toStdString();
    // The trailing space is expected: it separates the decision from a subject list that is empty
    // here.
    EXPECT_EQ(envoyes[0], QStringLiteral("470000001|ATHENEE>") + kDebutMessageResultat + jean->GetNomPrenom() +
                              QStringLiteral(" est admis dans la classe supérieure. "));
    EXPECT_TRUE(envoyes[1].startsWith(QStringLiteral("470000002|ATHENEE>")));
    EXPECT_TRUE(envoyes[1].contains(QStringLiteral("est ajournée : elle doit")));
    EXPECT_EQ(r.Envoyes, 2);
    // Both reasons for not being sent end up in this list, in the order of the pupils, but only
    // the refusal adds an error text.
    EXPECT_EQ(r.NonEnvoyes, (QList<TEleve *>{m_ecole->GetEleveById(m_ids[2]), m_ecole->GetEleveById(m_ids[3])}));
    ASSERT_EQ(r.Erreurs.size(), 1);
    EXPECT_TRUE(r.Erreurs[0].endsWith(QStringLiteral("Numéro refusé par la passerelle")));
    // An accepted SMS leaves one document row of type 2; the mail test below finds its own under
    // type 3.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE ELEVEID = %1 AND TYPE_COMMUNIC = 2")
                             .arg(m_ids[0]))
                  .toInt(),
              1);

    const TDateTime quand = TDateTime::EncodeDateTime(2025, 6, 28, 10, 30, 0);
    // The refused list is passed along with the full selection, so pupils 2 and 3 are ticked yet
    // stay without a date.
    RecordDates(*m_ecole, Selection(true), 1, TCanalResultat::Sms, r.NonEnvoyes, quand);
    EXPECT_TRUE(ADate(m_ids[0], "DATE_PUBLICATION_SMS"));
    EXPECT_TRUE(ADate(m_ids[1], "DATE_PUBLICATION_SMS"));
    EXPECT_FALSE(ADate(m_ids[2], "DATE_PUBLICATION_SMS"));
    EXPECT_FALSE(ADate(m_ids[3], "DATE_PUBLICATION_SMS"));
    EXPECT_FALSE(ADate(m_ids[0], "DATE_PUBLICATION_SMS2")) << "the second session keeps its own date";
    EXPECT_TRUE(m_classe->GetDatePublicationSms().IsZero()) << "a refusal in the first session dates no class";
}

TEST_F(PublicationResultats, WithoutTheSmsModuleNobodyIsSentAndTheRunSaysWhy)
{
    GlobalParams.NouveauModuleSmsActif = false;
    bool appele = false;
    // The assignment is also the return value: had the hook been called, it would have noted the
    // call and accepted the message.
    SetAppelSpryngForTests([&](const QString &, const QString &, QString &) { return appele = true; });
    const TResultatPublication r = EnvoieResultatsSms(*m_ecole, Eleves(), 1);
    EXPECT_FALSE(appele);
    // Nobody is lost from the report: all four pupils come back as not sent, in their original
    // order.
    EXPECT_EQ(r.NonEnvoyes, Eleves());
    EXPECT_EQ(r.Message, QStringLiteral("Le module SMS n'est pas activé : aucun SMS n'a été envoyé."));
}

TEST_F(PublicationResultats, SecondSessionSkipsPupilsWithoutADeliberationAndDatesTheClass)
{
    QStringList envoyes;
    SetAppelSpryngForTests([&](const QString &texte, const QString &numero, QString &reponse) {
        envoyes << numero.right(9) + texte;
        reponse = QStringLiteral("uid");
        return true;
    });
    // Only the September decision of the second pupil, the first still with June's.
    ExecSql(QStringLiteral("UPDATE ETUDES SET RESULTAT = 2, TYPE_RESULTAT = 1 WHERE ELEVE_ID = %1").arg(m_ids[1]));
    OuvreEcole();
    // Looked up after the school was reopened, because these pointers are compared with those in
    // the result.
    const QList<TEleve *> deux{m_ecole->GetEleveById(m_ids[0]), m_ecole->GetEleveById(m_ids[1])};
    const TResultatPublication r = EnvoieResultatsSms(*m_ecole, deux, 2);
    // The first pupil's decision belongs to session 1, so for session 2 it counts as no
    // deliberation and is not sent.
    EXPECT_TRUE(r.SansDeliberation);
    EXPECT_EQ(r.NonEnvoyes, QList<TEleve *>{deux[0]});
    ASSERT_EQ(envoyes.size(), 1);
    EXPECT_TRUE(envoyes[0].startsWith(QStringLiteral("470000002")));

    // The class is ticked with its only pupil who received: its September date.
    RecordDates(*m_ecole, {{deux[1], true}}, 2, TCanalResultat::Sms, r.NonEnvoyes,
                TDateTime::EncodeDateTime(2025, 9, 2, 9, 0, 0));
    EXPECT_TRUE(ADate(m_ids[1], "DATE_PUBLICATION_SMS2"));
    EXPECT_FALSE(ADate(m_ids[1], "DATE_PUBLICATION_SMS"));
    // The class gets its date although the refused list is not empty: the pupil in it is not part
    // of the selection passed here.
    EXPECT_FALSE(deux[1]->Classe->GetDatePublicationSms2Sess().IsZero());
    EXPECT_TRUE(deux[1]->Classe->GetDatePublicationSms().IsZero());
}

TEST_F(PublicationResultats, MailRunSendsOneLinePerPieceAndReportsARefusedAddress)
{
    // Gives the first pupil a second recipient, so that one pupil produces two mails.
    ExecSql(QStringLiteral("UPDATE ADRESSE SET FLG_RESPONSABLE2_MAIL = 1, RESPONSABLE2_MAIL = 'papa@famille.example' "
                           "WHERE ELEVE_ID = %1")
                .arg(m_ids[0]));
    OuvreEcole();
    QStringList recus;
    QString corpsLea;
    // The sender answers with an error text, and an empty string means the mail went out. The
    // refused address thus returns the text that must reappear at the end of the report.
    const TEnvoiMailResultat envoi = [&](const QString &a, const QString &sujet, const QString &corps) {
        recus << a + QLatin1Char('|') + sujet;
        if (a.startsWith(QLatin1String("lea")))
            corpsLea = corps;
        return a.startsWith(QLatin1String("refus")) ? QStringLiteral("550 boîte inconnue") : QString();
    };
    const TResultatPublication r = EnvoieResultatsMail(*m_ecole, Eleves(), 1, envoi);

    const QString sujet = QStringLiteral("Résultat de fin d'année - Juin 2025");
    // Mails follow the order of the pupils, and within a pupil the own address comes before the
    // second responsible person's. Pupil 2 has no entry, having no deliberation.
    EXPECT_EQ(recus, (QStringList{QStringLiteral("jean@famille.example|") + sujet, QStringLiteral("papa@famille.example|") + sujet,
                                  QStringLiteral("lea@famille.example|") + sujet, QStringLiteral("refus@famille.example|") + sujet}));
    const TEleve *lea = m_ecole->GetEleveById(m_ids[1]);
    // The whole body is compared: three school lines, an empty line, the opening with the name,
    // then the decision. Lines are joined with CR LF and none follows the last one; with no
    // subjects recorded, the list ends at the decision.
    EXPECT_EQ(corpsLea, (QStringList{QStringLiteral("Athénée des Deux Rives"), QStringLiteral("Rue Haute, 12"),
                                     QStringLiteral("5000 Namur"), QString(),
                                     kDebutMessageResultat + lea->GetNomPrenom() + QLatin1Char(' '), TexteDecisionMail(2, 3)})
                            .join(QStringLiteral("\r\n")));
    EXPECT_TRUE(r.SansDeliberation);
    EXPECT_EQ(r.NonEnvoyes, (QList<TEleve *>{m_ecole->GetEleveById(m_ids[2]), m_ecole->GetEleveById(m_ids[3])}));
    ASSERT_EQ(r.Erreurs.size(), 1);
    EXPECT_EQ(r.Erreurs[0], QStringLiteral("Le mail pour l'élève ") + m_ecole->GetEleveById(m_ids[3])->GetNomPrenom() +
                                QStringLiteral(" n'a pas pû être envoyé.\r\nLe message d'erreur est : \r\n550 boîte inconnue"));
    // Two rows for one pupil: one for the own address and one for the second responsible person's.
    EXPECT_EQ(FirstValue(QStringLiteral("SELECT COUNT(*) FROM DOCUMENT_ELEVE WHERE ELEVEID = %1 AND TYPE_COMMUNIC = 3")
                             .arg(m_ids[0]))
                  .toInt(),
              2);
}

TEST_F(PublicationResultats, DatesOfEachSessionAndTheirDeletionMovePupilsBetweenTheTrees)
{
    const TDateTime juin = TDateTime::EncodeDateTime(2025, 6, 28, 10, 30, 0);
    const QList<int> tousAvant = IdsArbre(ArbrePublication(*m_ecole, 1, false));
    // Only presence is checked, since the school may have other pupils than these four. The last
    // argument of ArbrePublication chooses the page: false for pupils still to publish, true for
    // those published.
    for (int id : m_ids)
        ASSERT_TRUE(tousAvant.contains(id));
    EXPECT_TRUE(IdsArbre(ArbrePublication(*m_ecole, 1, true)).isEmpty());

    // Nobody refused: the ticked class gets its date too.
    RecordDates(*m_ecole, Selection(true).mid(0, 2), 1, TCanalResultat::Mail, {}, juin);
    // The class is not ticked here, so the platform date goes to the first pupil alone.
    RecordDates(*m_ecole, Selection(false).mid(0, 1), 1, TCanalResultat::Plateforme, {}, juin);
    // The date is visible in memory at once; the same check after reopening shows that it was also
    // saved.
    EXPECT_EQ(m_classe->GetDatePublicationMail(), juin);
    OuvreEcole();
    m_classe = m_ecole->GetEleveById(m_ids[0])->Classe;
    EXPECT_EQ(m_classe->GetDatePublicationMail(), juin) << "the class's date is stored";
    // Any date of the class puts its pupils on the published page.
    const QList<int> publies = IdsArbre(ArbrePublication(*m_ecole, 1, true));
    for (int i = 0; i < m_ids.size(); ++i) {
        // Pupils 0 and 1 have a date of their own. The other two are expected on the published
        // page only if they sit in the first pupil's class, which was dated above.
        const bool attendu = i < 2 || m_ecole->GetEleveById(m_ids[i])->Classe == m_classe;
        EXPECT_EQ(publies.contains(m_ids[i]), attendu) << i;
        // Expecting the opposite value shows that a pupil leaves one tree on entering the other
        // and is never on both.
        EXPECT_NE(IdsArbre(ArbrePublication(*m_ecole, 1, false)).contains(m_ids[i]), attendu) << i;
    }
    EXPECT_TRUE(IdsArbre(ArbrePublication(*m_ecole, 2, true)).isEmpty()) << "the second session has its own dates";

    TEleve *jean = m_ecole->GetEleveById(m_ids[0]);
    // Deletion concerns one pupil, one year, one session and one channel. It returns the dates
    // that remain, so the result can be checked without reopening the school.
    TDatesPublication reste = DeleteDate(*jean, 2024, 1, TCanalResultat::Mail);
    EXPECT_TRUE(reste.Mail.IsZero());
    EXPECT_EQ(reste.Lumeval, juin) << "the platform's date stays";
    EXPECT_FALSE(ADate(m_ids[0], "DATE_PUBLICATION_MAIL"));
    EXPECT_TRUE(ADate(m_ids[0], "DATE_PUBLICATION_LMV"));
    // With the platform date gone too, nothing remains for the session and Aucune() becomes true.
    reste = DeleteDate(*jean, 2024, 1, TCanalResultat::Plateforme);
    EXPECT_TRUE(reste.Aucune());
    EXPECT_EQ(TexteDatePublication(juin), QStringLiteral("28 juin 2025 10:30"));
}

TEST_F(PublicationResultats, ThePlatformChannelChecksTheYearThenUploadsTheResults)
{
    // The platform answers for 2023 while the school is open on 2024. The call must stop there,
    // explain itself through the warning and upload nothing.
    m_plateforme->Annee(2023);
    QString avertissement;
    EXPECT_FALSE(PublieResultatsPlateforme(*m_moteur, *m_ecole, Eleves(), avertissement));
    EXPECT_EQ(avertissement, QStringLiteral("Cette version ne permet que la synchronisation de l'année 2023-2024.\r\n"
                                            "Veuillez sélectionnez l'année 2023-2024 pour synchroniser"));
    EXPECT_TRUE(m_plateforme->Televersements().empty());

    m_plateforme->Annee(2024);
    m_plateforme->EffaceJournal();
    ASSERT_TRUE(PublieResultatsPlateforme(*m_moteur, *m_ecole, Eleves(), avertissement))
        << m_refus.join(QLatin1Char('\n')).toStdString();
    // The same variable still held the 2023 message, so this also checks that a successful call
    // clears the warning.
    EXPECT_TRUE(avertissement.isEmpty());
    const auto fichiers = Fichiers();
    // Fatal, because the first file is read just after. Four pupils were passed and three records
    // are expected in it.
    ASSERT_EQ(fichiers.size(), 1u);
    // The pupil without a decision is not in the file.
    EXPECT_EQ(Enregistrements(fichiers[0].second).size(), 3);
    EXPECT_EQ(LignesLog().front().Message, QStringLiteral("Résultats synchronisés"));

    // A server error on opening the synchronisation is enough to make the whole publication return
    // false.
    m_plateforme->Repond(QStringLiteral("startsynchro"), {500, QByteArray("panne")});
    EXPECT_FALSE(PublieResultatsPlateforme(*m_moteur, *m_ecole, Eleves(), avertissement));
}

} // namespace
