#include "discipline/RapportsDiscipline.h"

#include "core/TBaseClasse.h"
#include "core/base/DateRoutines.h"
#include "core/base/TextRoutines.h"
#include "discipline/Class_Discipline.h"
#include "discipline/Classe_TypeSanction.h"
#include "discipline/DisciplineEcole.h"
#include "model/school/Classe_Professeurs.h"
#include "model/school/QUIOCLASSE.h"
#include "model/school/SynchronisationPlateforme.h"
#include "model/student/Class_Eleve.h"
#include "platform/TQuery.h"

#include <QColor>
#include <QDate>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QXmlStreamReader>

namespace {

// One run of a rich-text line.
struct TMorceauRapport
{
    QString Texte;
    bool Gras = false;
    bool Rouge = false;
    int Taille = 9;
};

// The lines of a report text, one block each, so that an empty line is one
// blank line whatever reads the rich text back.
class TTexteRapport
{
public:
    TTexteRapport() : m_curseur(&m_document) {}
    void Titre(const QString &texte)
    {
        QTextBlockFormat bloc;
        bloc.setAlignment(Qt::AlignHCenter);
        m_curseur.setBlockFormat(bloc);
        QTextCharFormat f;
        f.setFontPointSize(16);
        m_curseur.insertText(texte, f);
        m_premier = false;
    }
    void Vide() { Ligne({}); }
    void Ligne(const QList<TMorceauRapport> &morceaux)
    {
        QTextBlockFormat bloc;
        bloc.setAlignment(Qt::AlignLeft);
        if (m_premier)
            m_curseur.setBlockFormat(bloc);
        else
            m_curseur.insertBlock(bloc);
        m_premier = false;
        for (const TMorceauRapport &m : morceaux) {
            QTextCharFormat f;
            f.setFontPointSize(m.Taille);
            if (m.Gras)
                f.setFontWeight(QFont::Bold);
            if (m.Rouge)
                f.setForeground(QColor(Qt::red));
            QString t = m.Texte;
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
            m_curseur.insertText(t, f);
        }
    }
    QString Html() const { return m_document.toHtml(); }

private:
    QTextDocument m_document;
    QTextCursor m_curseur;
    bool m_premier = true;
};

TMorceauRapport Normal(const QString &t, int taille = 9)
{
    return {t, false, false, taille};
}
TMorceauRapport Gras(const QString &t, int taille = 9)
{
    return {t, true, false, taille};
}

void LigneUrgence(TTexteRapport &t, int urgence)
{
    if (urgence == 1)
        t.Ligne({{QStringLiteral("URGENT"), true, true, 9}});
    else if (urgence == 0)
        t.Ligne({Normal(QStringLiteral("Non urgent"))});
}

// "Durant le cours de : X dans le local : Y", "Dans le local : Y" without
// course, nothing without either.
QString LigneLieu(const QString &cours, const QString &local)
{
    QString ligne;
    if (!cours.isEmpty()) {
        ligne = QStringLiteral("Durant le cours de : ") + cours + QLatin1Char(' ');
        if (!local.isEmpty())
            ligne += QStringLiteral("dans le local : ") + local;
    } else if (!local.isEmpty())
        ligne = QStringLiteral("Dans le local : ") + local;
    return ligne;
}

void FinRapport(TTexteRapport &t, const QString &sanction, const QString &travail, const QString &nbAnnexes,
                const QString &annexe)
{
    if (!sanction.isEmpty()) {
        t.Vide();
        t.Ligne({Gras(QStringLiteral("Sanction proposée : ")), Normal(sanction, 8)});
    }
    if (!IsBlank(travail)) {
        t.Vide();
        t.Ligne({Normal(QStringLiteral("Travail proposé : ")), Normal(travail, 8)});
    }
    if (!annexe.isEmpty()) {
        t.Vide();
        const QString titre = nbAnnexes.trimmed() == QLatin1String("1")
                                  ? QStringLiteral("1 annexe : ")
                                  : nbAnnexes.trimmed() + QStringLiteral(" annexes : ");
        t.Ligne({Normal(titre), Normal(annexe, 8)});
    }
}

QString AttributRapport(const QXmlStreamAttributes &a, const char *nom)
{
    return a.value(QLatin1String(nom)).toString();
}

TDateTime DateRapportRecu(const QString &texte)
{
    const QDate d = QDate::fromString(texte.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? TDateTime::FromDate(d) : TDateTime();
}

} // namespace

// ---------------------------------------------------------------- report wizard

QList<TPageFaitsCommis> PagesFaitsCommis(const TListeFaitsCommis &liste)
{
    QList<TPageFaitsCommis> pages;
    for (int i = 0; i < liste.Count(); ++i) {
        const TFaitCommis *c = liste.GetItem(i);
        if (!c->IsCategorie() || !c->Visible)
            continue;
        TPageFaitsCommis page{c->Id, c->Libelle, {}};
        for (int j = 0; j < liste.Count(); ++j)
            if (liste.GetItem(j)->ParentId == c->Id)
                page.Faits << liste.GetItem(j)->Libelle;
        if (!page.Faits.isEmpty())
            pages << page;
    }
    return pages;
}

QString FaitsCommisTexte(const QStringList &faits)
{
    QString t;
    for (const QString &f : faits)
        t += f + QStringLiteral("\r\n");
    return t;
}

int NombreAnnexes(const QString &texte)
{
    const QString t = texte.trimmed();
    if (t.isEmpty())
        return 0;
    for (QChar c : t)
        if (!c.isDigit())
            return -1;
    bool ok = false;
    const int n = t.toInt(&ok);
    return ok ? n : -1;
}

QString ResumeRapportHtml(const TRapportSaisi &r)
{
    TTexteRapport t;
    t.Titre(QStringLiteral("Rapport de comportement"));
    t.Vide();
    LigneUrgence(t, r.Urgence);
    t.Vide();
    t.Ligne({Normal(QStringLiteral("Concernant : ")),
             Gras(r.Prenom + QLatin1Char(' ') + r.Nom.toUpper() + QStringLiteral(", classe ") + r.Classe)});
    t.Vide();
    t.Ligne({Normal(LigneLieu(r.Cours, r.Local))});
    t.Ligne({Normal(QStringLiteral("Date des faits : ") + FormatDateFull(r.DateFait))});
    if (r.TypeFait == 0 || r.TypeFait == 1)
        t.Ligne({Normal(QStringLiteral("Caractéristiques des faits : ") +
                        (r.TypeFait == 1 ? QStringLiteral("Faits répétés") : QStringLiteral("Fait isolé")))});
    if (!r.Faits.isEmpty()) {
        t.Vide();
        t.Ligne({Gras(r.Faits.size() == 1 ? QStringLiteral("Fait relevé :")
                                          : QStringLiteral("Faits relevés : "))});
        for (const QString &f : r.Faits)
            t.Ligne({Normal(f, 8)});
    }
    if (!r.Description.isEmpty()) {
        t.Vide();
        t.Ligne({Gras(QStringLiteral("Description synthétique des faits : ")), Normal(r.Description, 8)});
    }
    FinRapport(t, r.SanctionProposee, r.TravailPropose, r.NbAnnexes, r.Annexe);
    return t.Html();
}

bool RemplitFaitRapport(TFaitDiscipline &fait, const TRapportSaisi &r, TDateTime maintenant, QString &message)
{
    if (!fait.SetNombreAnnexes(r.NbAnnexes, message))
        return false;
    fait.DateFait = r.DateFait;
    fait.DateEnvoi = maintenant;
    fait.TravailPropose = r.TravailPropose;
    fait.Cours = r.Cours;
    fait.Local = r.Local;
    fait.Annexe = r.Annexe;
    fait.TypeFait = r.TypeFait == 1 ? 1 : 0;
    fait.TypeRapport = r.Urgence == 1 ? 1 : 0;
    fait.FaitsCommis = FaitsCommisTexte(r.Faits);
    fait.SanctionProposee = r.SanctionProposee;
    fait.SetDetail(fait.FaitsCommis + QStringLiteral("\r\n") + r.Description);
    fait.DescSynthetique = r.Description;
    return true;
}

QStringList DonneesRapportAssistant(const TRapportSaisi &r, const QString &nomProfesseur)
{
    const QString faits = FaitsCommisTexte(r.Faits);
    const QString nb =
        NombreAnnexes(r.NbAnnexes) < 0 ? QStringLiteral("0") : QString::number(NombreAnnexes(r.NbAnnexes));
    return {QStringLiteral("Nom=") + r.Nom.toUpper(), QStringLiteral("Prenom=") + r.Prenom,
            QStringLiteral("Classe=") + r.Classe, QStringLiteral("Cours=") + r.Cours,
            QStringLiteral("Local=") + r.Local, QStringLiteral("Date=") + FormatDateFull(r.DateFait),
            QStringLiteral("NomProfesseur=") + nomProfesseur,
            QStringLiteral("TypeFait=") + (r.TypeFait == 1 ? QStringLiteral("(Fait répété)") : QString()),
            QStringLiteral("FaitsCommis=") + (IsBlank(faits) ? r.Description : faits),
            QStringLiteral("DescriptionSynthetique=") + r.Description,
            QStringLiteral("DisplayBandeDecision=TRUE"), QStringLiteral("Sanction=") + r.SanctionProposee,
            QStringLiteral("TravailPropose=") + r.TravailPropose,
            // The shared template prints the work under this name.
            QStringLiteral("TravailImpose=") + r.TravailPropose, QStringLiteral("DateSanction="),
            QStringLiteral("NbAnnexes=") + nb, QStringLiteral("Annexe=") + r.Annexe,
            QStringLiteral("TemoignagePersonnel="), QStringLiteral("TemoignageEleve="),
            QStringLiteral("Temoins=")};
}

// ---------------------------------------------------------------- head's validation

bool EstRapportAValider(const TFaitDiscipline &fait)
{
    return fait.ValidProvi.IsZero() && (fait.ProfID != 0 || !fait.CodeUser.isEmpty());
}

QList<TRapportAValider> ChargeRapportsAValider(TEcole *ecole, int limite, bool &plus)
{
    plus = false;
    QList<TRapportAValider> rapports;
    if (!ecole)
        return rapports;
    TDisciplineGlobale globale(ecole->AnneeScolaire, ecole->GetDateDebutAnnee(), ecole->GetDateFinAnnee(),
                               ecole->AnneePassee);
    QStringList eleves, nombres;
    globale.GetElevesAValider(eleves, nombres);
    int avecRapports = 0;
    for (int i = 0; i < eleves.size(); ++i) {
        TEleve *e = ecole->GetEleveById(eleves.at(i).toInt());
        if (!e)
            continue;
        TRegistreDiscipline *reg = e->GetRegistreDiscipline();
        QList<TRapportAValider> siens;
        for (int j = 0; j < reg->Count(); ++j)
            if (EstRapportAValider(*reg->GetItem(j)))
                siens.append({e, reg->GetItem(j), nombres.at(i)});
        if (siens.isEmpty()) {
            e->ReleaseRegistreDiscipline();
            continue;
        }
        if (avecRapports == limite) {
            plus = true;
            break;
        }
        ++avecRapports;
        rapports += siens;
    }
    return rapports;
}

QString TexteNombreRapports(int n, bool plus)
{
    if (n == 0)
        return QStringLiteral("Tous les rapports ont été traités");
    if (n == 1)
        return QStringLiteral("Il reste 1 rapport à traiter");
    return QStringLiteral("Il reste ") + (plus ? QStringLiteral("plus de ") : QString()) +
           QString::number(n) + QStringLiteral(" rapports à traiter");
}

QString TexteRapportProviseur(const TEleve &eleve, const TFaitDiscipline &fait)
{
    TTexteRapport t;
    t.Titre(QStringLiteral("Rapport de comportement"));
    t.Vide();
    LigneUrgence(t, fait.TypeRapport == 1 ? 1 : 0);
    t.Vide();
    t.Ligne({Normal(QStringLiteral("Rédigé par : ")), Gras(fait.NomProfesseur)});
    t.Vide();
    t.Ligne({Normal(QStringLiteral("Concernant : ")),
             Gras(eleve.GetNomMajuscule() + QLatin1Char(' ') + eleve.PRENOM + QStringLiteral(", classe ") +
                  (eleve.Classe ? eleve.Classe->GetLibelle() : QString()))});
    t.Vide();
    t.Ligne({Normal(LigneLieu(fait.Cours, fait.Local))});
    t.Ligne({Normal(QStringLiteral("Date des faits : ") + FormatDateFull(fait.DateFait))});
    if (fait.TypeFait == 0 || fait.TypeFait == 1)
        t.Ligne({Normal(
            QStringLiteral("Caractéristiques des faits : ") +
            (fait.TypeFait == 1 ? QStringLiteral("Faits répétés") : QStringLiteral("Faits isolés")))});
    t.Vide();
    t.Ligne({Gras(QStringLiteral("Faits relevés : ")), Normal(fait.GetDetail(), 8)});
    FinRapport(t, fait.SanctionProposee, fait.TravailPropose, QString::number(fait.NbAnnexes), fait.Annexe);
    return t.Html();
}

int RenvoieValidationsEnAttente(TEcole *ecole)
{
    if (!ecole)
        return 0;
    QStringList eleves;
    {
        TQueryInternal q;
        q.SetRequestLive(false);
        q.SQL().Add(QStringLiteral("SELECT DISTINCT ELEVE_ID FROM FAIT_DISCIPLINE WHERE FLG_SEND_LMV = 1 "
                                   "AND ID_LMV IS NOT NULL AND DATE_FAIT >= :dDebut AND DATE_FAIT <= :dFin "
                                   "ORDER BY ELEVE_ID"));
        q.ParamByName(QStringLiteral("dDebut")).SetAsDateTime(ecole->GetDateDebutAnnee());
        q.ParamByName(QStringLiteral("dFin")).SetAsDateTime(ecole->GetDateFinAnnee());
        q.Open();
        for (q.First(); !q.Eof(); q.Next())
            eleves << q.Fields(0).AsString();
    }
    if (eleves.isEmpty())
        return 0;
    std::unique_ptr<TSynchronisationPlateforme> moteur = CreeSynchronisationPlateforme();
    if (!moteur)
        return 0;
    moteur->InitParam(ecole, 0);
    int pris = 0;
    for (const QString &id : eleves) {
        TEleve *e = ecole->GetEleveById(id.toInt());
        if (!e)
            continue;
        TRegistreDiscipline *reg = e->GetRegistreDiscipline();
        bool modifie = false;
        for (int i = 0; i < reg->Count(); ++i) {
            TFaitDiscipline *f = reg->GetItem(i);
            if (!f->SendLmv || f->IdLmv == 0)
                continue;
            TFaitDiscipline *parent = f->FaitParentID ? reg->FindFaitById(f->FaitParentID) : nullptr;
            bool ok = false;
            try {
                ok = moteur->EnvoieValidationsDiscipline(f, parent,
                                                         (parent ? parent : f)->GetSanction() != nullptr);
            } catch (const Exception &) {
                ok = false;
            }
            if (ok) {
                f->SendLmv = false;
                reg->Modify(f);
                modifie = true;
                ++pris;
            }
        }
        if (modifie)
            reg->Save();
    }
    return pris;
}

QString MessageValidationNonEnvoyee()
{
    if (!SynchronisationPlateformeInstallee())
        return kMessageSynchronisationAbsente;
    return QStringLiteral(
        "La plateforme n'a pas accepté la validation : elle reste à envoyer et le sera à la "
        "prochaine validation ou à l'ouverture de la validation des rapports.");
}

int IntegreRapportsDiscipline(TEcole *ecole, const QByteArray &xml, const TProgressionPlateforme &progression)
{
    QXmlStreamReader lecteur(xml);
    if (!lecteur.readNextStartElement())
        throw Exception(QStringLiteral("Le fichier des rapports reçus est illisible : ") +
                        lecteur.errorString());
    const int total = lecteur.attributes().value(QLatin1String("record_count")).toInt();
    const QString titre = QStringLiteral("Réception des rapports");
    if (progression)
        progression(QStringLiteral("Analyse des rapports reçus"), titre, 1, 100);
    if (total == 0 && progression)
        progression(QStringLiteral("Analyse des rapports reçus"), titre, 1, 1);
    int indice = 0;
    int ajoutes = 0;
    while (lecteur.readNextStartElement()) {
        const QXmlStreamAttributes a = lecteur.attributes();
        lecteur.skipCurrentElement();
        ++indice;
        if (progression)
            progression(QStringLiteral("Traitement des rapports reçus"), titre, indice,
                        std::max(total, indice));
        TEleve *e = ecole ? ecole->GetEleveById(AttributRapport(a, "eleve").toInt()) : nullptr;
        if (!e)
            continue;
        auto fait = std::make_unique<TFaitDiscipline>();
        fait->EleveID = e->ELEVE_ID;
        fait->IdLmv = AttributRapport(a, "id").toInt();
        bool profOk = false;
        const int profId = AttributRapport(a, "professeur").toInt(&profOk);
        if (profOk && ecole->GetProfesseurs())
            if (const TProfesseur *p = ecole->GetProfesseurs()->FindById(profId)) {
                fait->ProfID = profId;
                fait->NomProfesseur = p->GetFullName();
            }
        fait->SetDetail(AttributRapport(a, "fait_commis"));
        TDateTime jour = DateRapportRecu(AttributRapport(a, "date_fait"));
        if (jour.IsZero())
            jour = DateRapportRecu(AttributRapport(a, "date_insert"));
        fait->DateFait = jour;
        fait->TravailPropose = AttributRapport(a, "travail_propose");
        fait->Cours = AttributRapport(a, "cours");
        fait->Local = AttributRapport(a, "local");
        bool sanctionOk = false;
        const int sanctionId = AttributRapport(a, "id_sanction").toInt(&sanctionOk);
        if (sanctionOk && ecole->GetTypeSanctions())
            if (const TTypeSanctionDetail *t = ecole->GetTypeSanctions()->FindById(sanctionId))
                fait->SanctionProposee = t->Libelle;
        fait->TypeFait = AttributRapport(a, "type_fait").trimmed() == QLatin1String("2") ? 0 : 1;
        fait->TypeRapport = AttributRapport(a, "type_rapport").trimmed() == QLatin1String("2") ? 0 : 1;
        TRegistreDiscipline *reg = e->GetRegistreDiscipline();
        // A report without platform number cannot be told from the ones
        // written here: it is never taken as known.
        if (fait->IdLmv != 0 && reg->IsFaitLMVIDExist(fait->IdLmv)) {
            e->ReleaseRegistreDiscipline();
            continue;
        }
        try {
            reg->Add(fait.get());
            fait.release();
            reg->Save();
        } catch (...) {
            e->ReleaseRegistreDiscipline();
            throw;
        }
        e->ReleaseRegistreDiscipline();
        ++ajoutes;
    }
    if (lecteur.hasError())
        throw Exception(QStringLiteral("Le fichier des rapports reçus est illisible : ") +
                        lecteur.errorString());
    return ajoutes;
}

// ---------------------------------------------------------------- teacher's recap

QList<TLigneRecapitulatif> LignesRecapitulatif(TEcole *ecole, int profId, const TEleve *garde)
{
    QList<TLigneRecapitulatif> lignes;
    if (!ecole || !ecole->GetProfesseurs() || !ecole->GetProfesseurs()->FindById(profId))
        return lignes;
    TDisciplineGlobale globale(ecole->AnneeScolaire, ecole->GetDateDebutAnnee(), ecole->GetDateFinAnnee(),
                               ecole->AnneePassee);
    QStringList eleves;
    globale.GetElevesProfesseur(profId, eleves);
    for (const QString &id : eleves) {
        TEleve *e = ecole->GetEleveById(id.toInt());
        if (!e)
            continue;
        TRegistreDiscipline *reg = e->GetRegistreDiscipline();
        for (int i = 0; i < reg->Count(); ++i) {
            TFaitDiscipline *f = reg->GetItem(i);
            if (f->ProfID != profId)
                continue;
            TLigneRecapitulatif l;
            l.EleveId = e->ELEVE_ID;
            l.Eleve = e->GetNomPrenom();
            l.Classe = e->Classe ? e->Classe->GetLibelle() : QString();
            l.Fait = f->GetDetail().replace(QStringLiteral("\r\n"), QStringLiteral(" "));
            l.DateFaits = FormatDateShort(f->DateFait);
            if (!f->ValidProvi.IsZero()) {
                l.Image = 5;
                if (TSanction *s = f->GetSanction()) {
                    l.Sanction = s->Libelle;
                    l.DateSanction = FormatDateShort(s->GetDateSanction());
                    l.Remarque = QStringLiteral(" - ");
                } else
                    l.Sanction = QStringLiteral(" - ");
            } else {
                l.Image = 9;
                l.Sanction = f->SanctionProposee;
                l.DateSanction = QStringLiteral("en cours de traitement");
            }
            lignes << l;
        }
        if (e != garde)
            e->ReleaseRegistreDiscipline();
    }
    return lignes;
}
