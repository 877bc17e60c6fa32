#pragma once

// A platform that records what the parents' windows send it and refuses on
// demand. Install it with Installe(); the destructor removes it.

#include "core/Database.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/student/Class_Parents.h"

#include <QString>
#include <QStringList>
#include <memory>

struct FausseSynchroParents
{
    // What the platform answers.
    int annee = 0;             // GetAnneeScolairePlateforme; 0: unreadable
    int etatVerification = 0; // VerifiePlateforme
    QString messageVerification;
    bool refuse = false;       // every send fails
    int refuseApres = -1;      // when >= 0: that many sends succeed, the later ones fail

    // What it was sent, one line a call:
    // "InitParam <year> <mode>", "VerifiePlateforme", "GetAnneeScolairePlateforme",
    // "EnvoieParents <id|tous> <reinit 0|1>",
    // "EnvoieLiensParents <supprimes joined by ,> <link id|tous>",
    // "EnvoieAccesParent <liens joined by ,> <account id|tous> <link id|tous>".
    QStringList appels;
    // For every send, the flags the database held at that moment:
    // "PARENT <id> <FLG_STATUT>" and "PARENT_ELEVE <id> <FLG_STATUT>" lines,
    // so a test can tell whether the change was saved before the push.
    QList<QStringList> etatsEnvoyes;

    void Installe()
    {
        InstallSynchronisationPlateforme([this] { return std::make_unique<Moteur>(*this); });
    }
    ~FausseSynchroParents() { InstallSynchronisationPlateforme({}); }

    int NombreEnvois() const
    {
        int n = 0;
        for (const QString &a : appels)
            n += a.startsWith(QStringLiteral("Envoie")) ? 1 : 0;
        return n;
    }

private:
    bool Envoi(const QString &ligne)
    {
        appels << ligne;
        etatsEnvoyes << EtatBase();
        const int rang = NombreEnvois();
        if (refuse)
            return false;
        return refuseApres < 0 || rang <= refuseApres;
    }

    static QStringList EtatBase();

    static QString Id(const TBaseObject *o) { return o ? QString::number(o->Id) : QStringLiteral("tous"); }

    class Moteur : public TSynchronisationPlateforme
    {
    public:
        explicit Moteur(FausseSynchroParents &f) : m_f(f) {}
        void InitParam(TEcole *ecole, int mode) override
        {
            m_f.appels << QStringLiteral("InitParam %1 %2").arg(ecole ? ecole->AnneeScolaire : 0).arg(mode);
        }
        int VerifiePlateforme(QString &message) override
        {
            m_f.appels << QStringLiteral("VerifiePlateforme");
            message = m_f.messageVerification;
            return m_f.etatVerification;
        }
        bool RecupereNouvellesCotes() override { return m_f.Envoi(QStringLiteral("RecupereNouvellesCotes")); }
        int GetAnneeScolairePlateforme() override
        {
            m_f.appels << QStringLiteral("GetAnneeScolairePlateforme");
            return m_f.annee;
        }
        bool EnvoieParents(const TParent *account, bool reinitialise) override
        {
            return m_f.Envoi(QStringLiteral("EnvoieParents %1 %2").arg(Id(account)).arg(reinitialise ? 1 : 0));
        }
        bool EnvoieLiensParents(const QStringList &supprimes, const TParentEleve *link) override
        {
            return m_f.Envoi(QStringLiteral("EnvoieLiensParents %1 %2").arg(supprimes.join(QLatin1Char(',')), Id(link)));
        }
        bool EnvoieAccesParent(const QStringList &liens, const TParent *account, const TParentEleve *link) override
        {
            return m_f.Envoi(QStringLiteral("EnvoieAccesParent %1 %2 %3")
                                 .arg(liens.join(QLatin1Char(',')), Id(account), Id(link)));
        }

    private:
        FausseSynchroParents &m_f;
    };
};

inline QStringList FausseSynchroParents::EtatBase()
{
    QStringList lignes;
    for (const char *table : {"PARENT", "PARENT_ELEVE"}) {
        const QString t = QString::fromLatin1(table);
        TQuery q(DataModule1->DBItm);
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT %1_ID, FLG_STATUT FROM %1 ORDER BY %1_ID").arg(t));
        for (q.Open(); !q.Eof(); q.Next())
            lignes << QStringLiteral("%1 %2 %3").arg(t).arg(q.Fields(0).AsInteger()).arg(q.Fields(1).AsInteger());
    }
    return lignes;
}
