// The pupils' own accesses: which pupils each tree lists, and the three
// changes pushed through the engine to the fake platform, with the values
// kept before each change put back exactly when the platform refuses.

#include "platformsync/ConnexionEleves.h"

#include "core/Secrets.h"
#include "core/base/Exception.h"
#include "core/UserCodes.h"
#include "platformsync/EnvoisEleves.h"
#include "platformsync/tests/EnvoisFixture.h"

#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

using namespace envoistest;

// Starts from an access state written straight in SQL, lets ChangeAccesEleves change and push it,
// then reads the state back through LitEtatsAcces. The school key file is set to a path inside a
// temporary folder, so Encrypt and Decrypt run here against a key of the test's own.
class ConnexionEleves : public EnvoisFixture
{
protected:
    void SetUp() override
    {
        EnvoisFixture::SetUp();
        // A fatal failure here leaves SetUp before the key path is set; googletest then skips the
        // test body but still runs TearDown.
        ASSERT_TRUE(m_cles.isValid());
        Secrets::SetSchoolKeyFile(m_cles.filePath(QStringLiteral("quio-ecole.key")));
    }
    void TearDown() override
    {
        // The path set in SetUp lives outside the fixture, so it is replaced while m_cles still
        // exists. The folder itself goes later, when the fixture object is destroyed.
        Secrets::SetSchoolKeyFile(QString());
        EnvoisFixture::TearDown();
    }
    // The n-th pupil still present, neither exited nor the adult.
    int Present(int rang) const
    {
        int n = 0;
        for (int id : m_ecoleFixture.studentIds) {
            if (m_ecoleFixture.leftIds.contains(id) || id == m_ecoleFixture.adultId)
                continue;
            // n++ comes last in the condition, so a pupil who is not found or has left does not
            // use up a rank. With rang 1 the first present pupil compares 0, the second compares 1
            // and is returned.
            if (TEleve *e = m_ecole->GetEleveById(id); e && !e->FlgSortie && n++ == rang)
                return id;
        }
        // 0 tells that fewer than rang + 1 pupils are present; Present(2) thus needs three of
        // them.
        return 0;
    }
    // Replaces the pupil's row. A null QString is stored as SQL NULL, whereas an empty one that is
    // not null would be stored as ''. statut goes in without quotes, so it must be the text of a
    // number.
    static void Acces(int eleve, const QString &motDePasse, const QString &statut, const QString &login)
    {
        // Deleting first avoids a second row for the pupil and leaves no column from an earlier
        // state.
        ExecSql(QStringLiteral("DELETE FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(eleve));
        ExecSql(QStringLiteral("INSERT INTO INFO_ELEVE (ELEVE_ID, MAIL_PASSWORD, FLG_STATUT_LMV, CODE_LOGIN) "
                               "VALUES (%1, %2, %3, %4)")
                    .arg(eleve)
                    .arg(motDePasse.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + motDePasse + QLatin1Char('\''))
                    .arg(statut.isNull() ? QStringLiteral("NULL") : statut)
                    .arg(login.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + login + QLatin1Char('\'')));
    }
    // Keeps the order of ids; tests count on it when they take apres[1] for the second pupil.
    QList<TEleve *> Eleves(const QList<int> &ids) const
    {
        QList<TEleve *> out;
        for (int id : ids)
            out << m_ecole->GetEleveById(id);
        return out;
    }
    // The three values as text, "NULL" for none: equal texts, equal values.
    static QStringList Valeurs(const TEtatAccesEleve &e)
    {
        auto t = [](const QVariant &v) { return v.isNull() ? QStringLiteral("NULL") : v.toString(); };
        // The first entry tells a missing row from a row whose three values are NULL, which would
        // otherwise compare equal.
        return {e.LigneExiste ? QStringLiteral("ligne") : QStringLiteral("sans ligne"), t(e.MotDePasse),
                t(e.Statut), t(e.CodeLogin)};
    }
    QList<QStringList> Etats(const QList<int> &ids) const
    {
        QList<QStringList> out;
        for (const TEtatAccesEleve &e : LitEtatsAcces(Eleves(ids)))
            out << Valeurs(e);
        return out;
    }
    // The returned callable captures this, so it must run while the fixture lives.
    // ChangeAccesEleves calls it for the push, and its bool tells whether the platform accepted.
    TEnvoiElevesPlateforme Envoi()
    {
        return [this] { return EnvoieEleves(*m_moteur, *m_ecole); };
    }
    // The push then fails at its startsynchro request with an HTTP 500, before a file is uploaded.
    void Refuse() { m_plateforme->Repond(QStringLiteral("startsynchro"), {500, QByteArray("Erreur interne")}); }

    QTemporaryDir m_cles;
};

// Flattens the tree in class order without removing duplicates, so comparing with a list of one id
// also proves that the pupil appears once.
QList<int> Ids(const QList<TClasseAccesEleves> &classes)
{
    QList<int> ids;
    for (const TClasseAccesEleves &c : classes)
        for (const TEleve *e : c.Eleves)
            ids << e->ELEVE_ID;
    return ids;
}

TEST_F(ConnexionEleves, TreesSplitByFlagLeaveExitedPupilsOutAndKeepAdultsOnRequest)
{
    const int avec = Present(0);
    // Clears the flag on the rows already there, so that the row written next is the single one
    // with an access.
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET FLG_STATUT_LMV = 0"));
    Acces(avec, Secrets::Encrypt(QStringLiteral("abcdefgh")), QStringLiteral("1"), QStringLiteral("LOGIN1"));
    // Without pupils who left, the loop over leftIds below would pass while checking nothing.
    ASSERT_FALSE(m_ecoleFixture.leftIds.isEmpty());

    const QList<int> avecAcces = Ids(ElevesParAcces(*m_ecole, true, false));
    const QList<int> sansAcces = Ids(ElevesParAcces(*m_ecole, false, false));
    EXPECT_EQ(avecAcces, QList<int>{avec});
    EXPECT_FALSE(sansAcces.contains(avec));
    for (int sorti : m_ecoleFixture.leftIds) {
        EXPECT_FALSE(sansAcces.contains(sorti));
        EXPECT_FALSE(avecAcces.contains(sorti));
    }
    // With a last argument of false the adult is listed among the others; with true the list is
    // the adult alone.
    EXPECT_TRUE(sansAcces.contains(m_ecoleFixture.adultId));
    EXPECT_EQ(Ids(ElevesParAcces(*m_ecole, false, true)), QList<int>{m_ecoleFixture.adultId});
    EXPECT_TRUE(ElevesParAcces(*m_ecole, true, true).isEmpty()) << "no adult has an access";
    // Classes appear once, each with pupils.
    for (const TClasseAccesEleves &c : ElevesParAcces(*m_ecole, false, false))
        EXPECT_FALSE(c.Eleves.isEmpty());
}

TEST_F(ConnexionEleves, CreationKeepsAStoredPasswordDrawsOneOtherwiseAndSendsThePupils)
{
    // The two pupils cover both sources of a password: one has a stored password with its flag at
    // 0, the other has no row at all.
    const int ancien = Present(0), nouveau = Present(1);
    const QString chiffre = Secrets::Encrypt(QStringLiteral("Ancien123"));
    Acces(ancien, chiffre, QStringLiteral("0"), QStringLiteral("ANCIEN"));
    ExecSql(QStringLiteral("DELETE FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(nouveau));

    const TResultatAcces r = ChangeAccesEleves(Eleves({ancien, nouveau}), TChangementAcces::Creation, Envoi());
    ASSERT_TRUE(r.Envoye) << r.Erreur.toStdString() << m_refus.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(r.Restaure);

    const QList<TEtatAccesEleve> apres = LitEtatsAcces(Eleves({ancien, nouveau}));
    // The encrypted texts are compared, so the stored value must be left untouched, not just
    // decrypt to the same word.
    EXPECT_EQ(apres[0].MotDePasse.toString(), chiffre) << "the family keeps the password it holds";
    EXPECT_EQ(apres[0].Statut.toInt(), 1);
    // Fatal, because the password read next means nothing without a row.
    ASSERT_TRUE(apres[1].LigneExiste);
    const QString drawn = Secrets::Decrypt(apres[1].MotDePasse.toString());
    // The password is drawn at random, so its form is checked: eight letters from a to y.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-y]{8}$")).match(drawn).hasMatch()) << drawn.toStdString();
    EXPECT_EQ(apres[1].Statut.toInt(), 1);
    // Both pupils travel in one upload, not one upload per pupil.
    EXPECT_EQ(m_plateforme->Actions().filter(QStringLiteral("upload eleves")).size(), 1);
    // The file the platform received carries the new flag and password.
    const auto fichiers = Fichiers();
    ASSERT_EQ(fichiers.size(), 1u);
    const QByteArray fiche = Enregistrement(fichiers[0].second, "<ideleve>" + QByteArray::number(nouveau) + "</ideleve>");
    EXPECT_TRUE(fiche.contains(QByteArray("<password>" + drawn.toLatin1() + "</password>"))) << fiche.constData();
}

struct CasRefus
{
    // Label shown in the failure messages to tell which round of the loop failed.
    const char *cas;
    TChangementAcces changement;
};

TEST_F(ConnexionEleves, ARefusedPushPutsBackExactlyTheValuesKeptBeforeTheChange)
{
    const CasRefus cas[] = {
        {"création", TChangementAcces::Creation},
        {"suppression", TChangementAcces::Suppression},
        {"pseudo", TChangementAcces::Pseudo},
    };
    // Three starting states: a full row, a row without a password, and no row.
    const int avecTout = Present(0), sansMotDePasse = Present(1), sansLigne = Present(2);
    for (const CasRefus &c : cas) {
        Acces(avecTout, Secrets::Encrypt(QStringLiteral("Garde456")), QStringLiteral("1"), QStringLiteral("GARDE"));
        Acces(sansMotDePasse, QString(), QStringLiteral("0"), QStringLiteral("SANSMDP"));
        ExecSql(QStringLiteral("DELETE FROM INFO_ELEVE WHERE ELEVE_ID = %1").arg(sansLigne));
        const QList<int> ids{avecTout, sansMotDePasse, sansLigne};
        // Read after the rows are written again, since the round before may have left a created
        // row behind.
        const QList<QStringList> avant = Etats(ids);
        Refuse();
        // Empties the journal so that the upload check below sees this round alone.
        m_plateforme->EffaceJournal();

        const TResultatAcces r = ChangeAccesEleves(Eleves(ids), c.changement, Envoi());

        EXPECT_FALSE(r.Envoye) << c.cas;
        EXPECT_TRUE(r.Restaure) << c.cas;
        // A plain refusal by the platform leaves Erreur empty; the text is filled when the push
        // throws, as APushThatBreaksOffIsUndoneAndTold checks.
        EXPECT_TRUE(r.Erreur.isEmpty()) << c.cas << r.Erreur.toStdString();
        QList<QStringList> apres = Etats(ids);
        // A row the change had to create stays, empty as the pupil was.
        ASSERT_EQ(apres[2][0], QStringLiteral("ligne")) << c.cas;
        // Evens out the one accepted difference, the row's existence. The three values of that
        // pupil must still be NULL for the lists to match.
        apres[2][0] = QStringLiteral("sans ligne");
        EXPECT_EQ(apres, avant) << c.cas;
        EXPECT_TRUE(m_plateforme->Televersements().empty()) << c.cas;
    }
}

TEST_F(ConnexionEleves, RemovalAndNewLoginWhenThePlatformAccepts)
{
    const int eleve = Present(0);
    Acces(eleve, Secrets::Encrypt(QStringLiteral("Garde456")), QStringLiteral("1"), QStringLiteral("AUTRECHOSE"));

    ASSERT_TRUE(ChangeAccesEleves(Eleves({eleve}), TChangementAcces::Suppression, Envoi()).Envoye);
    TEtatAccesEleve e = LitEtatsAcces(Eleves({eleve})).first();
    EXPECT_TRUE(e.MotDePasse.isNull());
    EXPECT_EQ(e.Statut.toInt(), 0);
    EXPECT_EQ(e.CodeLogin.toString(), QStringLiteral("AUTRECHOSE")) << "removal leaves the login";

    // Starts from what the removal left: flag 0, no password and the old login.
    ASSERT_TRUE(ChangeAccesEleves(Eleves({eleve}), TChangementAcces::Pseudo, Envoi()).Envoye);
    e = LitEtatsAcces(Eleves({eleve})).first();
    const TEleve *p = m_ecole->GetEleveById(eleve);
    // A prefix is compared because a number follows the base code when another pupil already holds
    // it.
    EXPECT_TRUE(e.CodeLogin.toString().startsWith(MakeUserCode(p->NOM, p->PRENOM))) << e.CodeLogin.toString().toStdString();
    EXPECT_NE(e.CodeLogin.toString(), QStringLiteral("AUTRECHOSE"));
}

TEST_F(ConnexionEleves, ANewLoginAvoidsTheCodesOthersHold)
{
    const int eleve = Present(0);
    const TEleve *p = m_ecole->GetEleveById(eleve);
    const QString base = MakeUserCode(p->NOM, p->PRENOM);
    // Another pupil holds the base, in lower case: a to z compare without case.
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET CODE_LOGIN = '%1' WHERE ELEVE_ID = %2").arg(base.toLower()).arg(Present(1)));
    ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET CODE_LOGIN = '%1' WHERE ELEVE_ID = %2").arg(base + QStringLiteral("1")).arg(Present(2)));
    // The base and the base with 1 are both taken, so 2 is the first free suffix. If case counted,
    // the lower-case holder would not clash and the bare base would come back.
    EXPECT_EQ(CodeLoginLibre(*p), base + QStringLiteral("2"));
}

TEST_F(ConnexionEleves, AChangeMadeElsewhereDuringThePushIsNotOverwritten)
{
    const int eleve = Present(0);
    Acces(eleve, QString(), QStringLiteral("0"), QStringLiteral("GARDE"));
    Refuse();
    // The callback runs after the change is stored and before its outcome is known. The flag then
    // holds 5 instead of the 1 that creation wrote, so putting back the earlier 0 would wipe out
    // the other workstation's value.
    const TResultatAcces r = ChangeAccesEleves(Eleves({eleve}), TChangementAcces::Creation, [&] {
        // Another workstation removed the access meanwhile.
        ExecSql(QStringLiteral("UPDATE INFO_ELEVE SET FLG_STATUT_LMV = 5 WHERE ELEVE_ID = %1").arg(eleve));
        return EnvoieEleves(*m_moteur, *m_ecole);
    });
    EXPECT_FALSE(r.Envoye);
    EXPECT_EQ(LitEtatsAcces(Eleves({eleve})).first().Statut.toInt(), 5) << r.Erreur.toStdString();
}

TEST_F(ConnexionEleves, APushThatBreaksOffIsUndoneAndTold)
{
    const int eleve = Present(0);
    Acces(eleve, QString(), QStringLiteral("0"), QStringLiteral("GARDE"));
    const QList<QStringList> avant = Etats({eleve});
    // The callback's explicit bool return type is needed: its body only throws, so the deduced
    // type would be void.
    const TResultatAcces r = ChangeAccesEleves(Eleves({eleve}), TChangementAcces::Creation,
                                               []() -> bool { throw Exception(QStringLiteral("Connexion coupée")); });
    EXPECT_FALSE(r.Envoye);
    EXPECT_TRUE(r.Restaure);
    EXPECT_EQ(r.Erreur, QStringLiteral("Connexion coupée"));
    EXPECT_EQ(Etats({eleve}), avant);
}

TEST_F(ConnexionEleves, NothingTickedIsRefusedBeforeAnyWrite)
{
    bool envoye = false;
    // The assignment is also the return value, so envoye turns true if the callback is called at
    // all.
    const TResultatAcces r = ChangeAccesEleves({}, TChangementAcces::Pseudo, [&] { return envoye = true; });
    EXPECT_EQ(r.Erreur, QStringLiteral("Veuillez sélectionner un élève."));
    EXPECT_FALSE(envoye);
}

} // namespace
