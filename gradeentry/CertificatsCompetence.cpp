/*
 * Builds the certificate rows of a pupil's competence card and records the results chosen there.
 * ContexteCertificatsCompetence reads the pupil and the school's parameters into a context, which
 * LignesCertificatsCompetence hands to the ordinary card's LignesCertificats.
 * SetResultatCertificat writes straight to the pupil's records, so rows built earlier don't show
 * the new result until they are built again.
 */
#include "gradeentry/CertificatsCompetence.h"

#include "internships/Class_Diplomes.h"
#include "model/school/QUIOCLASSE.h"
#include "model/student/Class_Eleve.h"

QList<TLigneCertificat> LignesCertificatsCompetence(const TContexteCertificatsCompetence &c)
{
    // The ordinary card's rows with none of its level and model rules.
    TContextePanneauCertificats p;
    p.TypesPermis = c.TypesPermis;
    p.ResultatPermis = c.ResultatPermis;
    p.Diplome = c.Diplome;
    p.Article45 = c.Article45;
    p.TypeEnseignement = c.TypeEnseignement;
    p.Session = c.Session == 2 ? 2 : 1;
    return LignesCertificats(p);
}

TContexteCertificatsCompetence ContexteCertificatsCompetence(TEcole &ecole, TEleve &eleve, int session)
{
    TContexteCertificatsCompetence c;
    const tEtudeEleve etude = eleve.GetEtude();
    const int niveau = eleve.Classe ? eleve.Classe->Niveau : etude.NIVEAU;
    c.TypeEnseignement = eleve.Classe ? eleve.Classe->TypeEnseignement : etude.TYPE_ENSEIGNEMENT;
    TParamDiplomes *parametres = ecole.GetParamDiplomes();
    // Without parameters the mask stays 0, so no type is permitted; likewise a type without result
    // parameters accepts no result.
    c.TypesPermis = parametres ? parametres->GetTypesResultat(niveau, c.TypeEnseignement) : 0;
    TParamResultatDiplomes *resultats = ecole.GetParamResultatDiplomes();
    c.ResultatPermis = [resultats](int type, int resultat) {
        const TParamResultatDiplome *p = resultats ? resultats->FindByType(type) : nullptr;
        return p && p->Accepte(resultat);
    };
    // The context keeps pointers to the pupil and to the school's result parameters, so it must
    // not outlive either.
    TEleve *e = &eleve;
    c.Diplome = [e](int type) -> const TDiplome * { return e->FindDiplome(type); };
    c.Article45 = etude.FlgArticle45;
    c.Session = session == 2 ? 2 : 1;
    return c;
}

void SetResultatCertificat(TEleve &eleve, int typeCertificat, int session, int resultat)
{
    TDiplome *diplome = eleve.FindDiplome(typeCertificat);
    if (diplome) {
        diplome->TYPE_RESULTAT = static_cast<std::uint8_t>(resultat);
        diplome->TYPE_SESSION = static_cast<std::uint8_t>(session);
    } else {
        diplome = eleve.GetOrCreateDiplome(typeCertificat, resultat, session);
    }
    TDiplomes *diplomes = eleve.GetDiplomes();
    // Found or new, the record goes through Add before the one Save.
    diplomes->Add(diplome);
    diplomes->Save();
}
