#pragma once

#include "reportcard/CertificatsDeliberation.h"

class TEcole;
class TEleve;

// The certificate rows of the competence report card: the types 4 to 7, 9
// and 10 the class's parameters give, filtered by teaching type and article
// 45; in the second session "Ajourné" is disabled and a first-session result
// other than "Ajourné" hides the other results.

struct TContexteCertificatsCompetence
{
    quint32 TypesPermis = 0; // bit t: PARAM_CERTIFICAT gives type t
    std::function<bool(int type, int resultat)> ResultatPermis;
    std::function<const TDiplome *(int type)> Diplome;
    bool Article45 = false;
    int TypeEnseignement = 0;
    int Session = 1;
};

QList<TLigneCertificat> LignesCertificatsCompetence(const TContexteCertificatsCompetence &c);

// The context of a pupil of `ecole` (his class's level and teaching type).
TContexteCertificatsCompetence ContexteCertificatsCompetence(TEcole &ecole, TEleve &eleve, int session);

// Records the result of a certificate type for the pupil's year, class and
// grid: the existing record changed, or a new one; saved at once.
void SetResultatCertificat(TEleve &eleve, int typeCertificat, int session, int resultat);
